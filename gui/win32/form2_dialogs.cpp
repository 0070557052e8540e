// TForm2's dialogs: "Open folder..." and "Games..." with the common item dialog (a
// folder chosen with FOS_PICKFOLDERS), the "Games..." tooltip, "Export...", and what the
// window remembers when it is closed.
#include "gui/win32/form2.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gui/shared/game_library.h"
#include "gui/shared/window_design.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "results/xlsx_file.h"

namespace korvane::win32 {

namespace {

// COM on this thread for as long as a dialog is open (the window's own apartment when
// it has one; the call only counts up).
class ComForDialog {
public:
    ComForDialog() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComForDialog() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    ComForDialog(const ComForDialog&) = delete;
    ComForDialog& operator=(const ComForDialog&) = delete;

private:
    bool initialised_;
};

// Sets the dialog's start folder where the system knows it.
void StartIn(IFileDialog& dialog, const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    ComPointer<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(FromUtf8(folder).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&start.pointer)))) {
        dialog.SetFolder(start.pointer);
    }
}

// The file system path of what the dialog chose.
std::wstring ChosenPath(IFileDialog& dialog) {
    ComPointer<IShellItem> chosen;
    PWSTR name = nullptr;
    if (FAILED(dialog.GetResult(&chosen.pointer)) || FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
        throw Exception("The place chosen is no folder or file of the file system");
    }
    std::wstring path(name);
    CoTaskMemFree(name);
    return path;
}

}  // namespace

std::optional<std::string> TForm2::ChooseWithDialog(bool folder, const wchar_t* title, const std::string& start) const {
    const ComForDialog com;
    ComPointer<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog.pointer)))) {
        throw Exception("Cannot open the folder dialog");
    }
    DWORD options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                           (folder ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST));
    }
    if (!folder) {
        // Disc images, executables and Games on Demand headers (which have no suffix).
        const COMDLG_FILTERSPEC types[] = {{L"Games (*.iso;*.xex;*.*)", L"*.iso;*.xex;*.*"}, {L"All files (*.*)", L"*.*"}};
        dialog->SetFileTypes(2, types);
    }
    const std::wstring caption = FromUtf8(gui::kForm2Design.BoxCaption) + L": " + title;
    dialog->SetTitle(caption.c_str());
    StartIn(*dialog.pointer, start);
    if (dialog->Show(Window) != S_OK) {
        return std::nullopt;  // the user chose nothing
    }
    return ToUtf8(ChosenPath(*dialog.pointer));
}

void TForm2::OpenFolder() {
    if (controller_.Running()) {
        return;
    }
    if (const std::optional<std::string> folder = ChooseWithDialog(true, L"open a folder of title updates", controller_.Folder())) {
        OpenFolderAt(*folder);
    }
}

void TForm2::OpenFolderAt(const std::string& folder) { controller_.StartScan(gui::FolderFromArgument(folder)); }

// ---- "Games..." ---------------------------------------------------------------------

void TForm2::AddGamesFolder() {
    if (const std::optional<std::string> folder = ChooseWithDialog(true, L"add a folder of games", std::string())) {
        ChooseGame(*folder);
    }
}

void TForm2::AddGameFile() {
    if (const std::optional<std::string> file = ChooseWithDialog(false, L"add a game", std::string())) {
        ChooseGame(*file);
    }
}

void TForm2::ClearGames() { controller_.ClearGames(); }

void TForm2::ShowGamesToolTip() {
    if (StatusTip == nullptr || GamesButton == nullptr) {
        return;
    }
    std::wstring text = FromUtf16(gui::LibraryText(controller_.Games()));
    while (!text.empty() && text.back() == L'\n') {
        text.pop_back();
    }
    if (text.empty()) {
        text = L"No games: add a folder of games or a game to see which updates fit";
    }
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = Window;
    tool.uId = reinterpret_cast<UINT_PTR>(GamesButton);
    tool.lpszText = text.data();
    SendMessageW(StatusTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---- What the window remembers --------------------------------------------------------

gui::WindowSettings TForm2::Settings() const {
    gui::WindowSettings settings;
    settings.UpdatesFolder = controller_.Folder();
    settings.GamePaths = controller_.Games().Paths();
    for (int column = 0; column < gui::kWindowColumnCount; ++column) {
        // The widths the user chose, not those a small window gave them, at 96 DPI.
        settings.ColumnWidths.push_back(MulDiv(wanted_[static_cast<std::size_t>(column)], gui::kDesignDpi, dpi_));
    }
    return settings;
}

void TForm2::SetColumnWidths(const std::vector<int>& widths) {
    for (int column = 0; column < gui::kWindowColumnCount && column < static_cast<int>(widths.size()); ++column) {
        if (const int width = widths[static_cast<std::size_t>(column)]; width > 0) {
            wanted_[static_cast<std::size_t>(column)] = std::max(Scaled(width), MinimumColumnWidth(column));
        }
    }
    FitColumns();
}

void TForm2::Remember() {
    if (remembered_) {
        WriteSettings(*remembered_, Settings());
    }
}

// ---- "Export..." ----------------------------------------------------------------------

void TForm2::ExportRows() {
    const ComForDialog com;
    ComPointer<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                reinterpret_cast<void**>(&dialog.pointer)))) {
        throw Exception("Cannot open the save dialog");
    }
    // The spreadsheet first where the build has it (a spreadsheet program keeps its IDs
    // as written), then CSV for scripts and JSON Lines.
    std::vector<COMDLG_FILTERSPEC> types;
    std::vector<gui::ExportFormat> formats;
    if (XlsxAvailable()) {
        types.push_back({L"Spreadsheet (*.xlsx)", L"*.xlsx"});
        formats.push_back(gui::ExportFormat::Xlsx);
    }
    types.push_back({L"CSV, UTF-8 (*.csv)", L"*.csv"});
    formats.push_back(gui::ExportFormat::Csv);
    types.push_back({L"JSON Lines (*.jsonl)", L"*.jsonl"});
    formats.push_back(gui::ExportFormat::JsonLines);
    dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    dialog->SetFileTypeIndex(1);
    const bool spreadsheet = formats.front() == gui::ExportFormat::Xlsx;
    dialog->SetDefaultExtension(spreadsheet ? L"xlsx" : L"csv");
    dialog->SetTitle(L"Export");
    dialog->SetFileName(spreadsheet ? L"Title_Update_List.xlsx" : L"Title_Update_List.csv");
    DWORD options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        // The dialog adds the suffix before it asks about a file of that name.
        dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    }
    StartIn(*dialog.pointer, controller_.Folder());
    if (dialog->Show(Window) != S_OK) {
        return;  // the user chose nothing
    }
    const std::wstring path = ChosenPath(*dialog.pointer);
    UINT type = 1;
    dialog->GetFileTypeIndex(&type);  // from 1
    ExportTo(ToUtf8(path), formats[std::clamp<std::size_t>(type, 1, formats.size()) - 1]);
}

}  // namespace korvane::win32
