// TForm2's "Games..." menu and the newest rule's views (gui/shared/newest_view.h): the
// Fits cell's marks ("(newest)", "(superseded)") with the superseded rows dimmed and
// their tooltip naming the newest, "Newest only", which keeps the list's rows to the
// newest, and the "Games" view, a second list view in the list's place with one row per
// game of the library.
#include "gui/win32/form2.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/shared/window_texts.h"
#include "gui/win32/form2_parts.h"
#include "gui/win32/win32_texts.h"
#include "platform/errors.h"
#include "results/display_text.h"

namespace korvane::win32 {

using gui::kColFits;

namespace {

// A menu item's text: "&" would mark an access key, so it is doubled.
std::wstring MenuText(const std::wstring& text) {
    std::wstring result;
    for (const wchar_t c : text) {
        result += c;
        if (c == L'&') {
            result += L'&';
        }
    }
    return result;
}

// A 32-bit premultiplied picture as a bitmap an image list takes.
HBITMAP BitmapOf(const SmallPicture& picture) {
    std::uint32_t* bits = nullptr;
    HBITMAP bitmap = NewPictureBitmap(picture.Size, bits);
    if (bitmap != nullptr && bits != nullptr) {
        std::copy(picture.Pixels.begin(), picture.Pixels.end(), bits);
    }
    return bitmap;
}

}  // namespace

// ---- "Games..." -----------------------------------------------------------------------

HMENU TForm2::MakeGamesMenu() const {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        throw Exception("Cannot make the games menu");
    }
    const gui::GameLibrary& library = controller_.Games();
    AppendMenuW(menu, MF_STRING, kAddGamesFolderCommand, L"Add a folder of games...");
    AppendMenuW(menu, MF_STRING, kAddGameFileCommand, L"Add a game file...");
    AppendMenuW(menu, MF_STRING | (library.Empty() ? MF_GRAYED : 0), kClearGamesCommand, L"Clear games");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (newestOnly_ ? MF_CHECKED : 0), kNewestOnlyCommand, L"Newest only");
    const bool gamesView = GamesViewShown();
    AppendMenuW(menu, MF_STRING | (gamesView ? MF_CHECKED : 0) | (library.Games().empty() && !gamesView ? MF_GRAYED : 0),
                kGamesViewCommand, L"Games view");
    const bool copyOn = controller_.RowCount() > 0 && !controller_.Running() && CopyBox == nullptr;
    AppendMenuW(menu, MF_STRING | (copyOn ? 0 : MF_GRAYED), kCopyNewestCommand, L"Copy newest to...");
    // What each path added held, the paths that held no game with the reason: readable
    // for as long as the library keeps them.
    const std::wstring text = FromUtf16(gui::LibraryText(library));
    bool separated = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        if (end > start) {
            if (!separated) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
                separated = true;
            }
            AppendMenuW(menu, MF_STRING | MF_GRAYED, kLibraryLineCommand, MenuText(text.substr(start, end - start)).c_str());
        }
        start = end + 1;
    }
    return menu;
}

void TForm2::GamesClick() {
    RECT button{};
    GetWindowRect(GamesButton, &button);
    HMENU menu = MakeGamesMenu();
    const UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY,
                                                          button.left, button.bottom, 0, Window, nullptr));
    DestroyMenu(menu);
    switch (command) {
        case kAddGamesFolderCommand:
            AddGamesFolder();
            break;
        case kAddGameFileCommand:
            AddGameFile();
            break;
        case kClearGamesCommand:
            ClearGames();
            break;
        case kNewestOnlyCommand:
            SetNewestOnly(!newestOnly_);
            break;
        case kGamesViewCommand:
            ShowGamesView(!GamesViewShown());
            break;
        case kCopyNewestCommand:
            CopyNewest();
            break;
        default:
            break;
    }
}

// ---- The newest rule's marks and "Newest only" ------------------------------------------

void TForm2::GameChanged() {
    HideToolTip();
    // "Fits" while the library holds a game.
    ShowFitsColumn(!controller_.Games().Games().empty());
    if (controller_.Games().Games().empty() && GamesViewShown()) {
        ShowGamesView(false);  // no game left to show
    }
    // The marks, the rows kept and their places (sorted by the fits, too) follow.
    RefreshStandings();
}

void TForm2::RefreshStandings() {
    // Only the rows the list has: a running scan's later rows come with its end.
    standingRows_ = controller_.RowCount();
    const Results& results = controller_.CurrentResults();
    standings_ = gui::RowStandings(results, controller_.Games());
    kept_ = newestOnly_ ? gui::NewestOnlyRows(results, controller_.Games()) : std::vector<bool>();
    ShowKeptRows();
    gameRows_ = gui::GameRows(results, controller_.Games());
    if (GamesList != nullptr) {
        // The icons at the small icon size of the window's DPI.
        if (gameIcons_ != nullptr) {
            ListView_SetImageList(GamesList, nullptr, LVSIL_SMALL);
            ImageList_Destroy(gameIcons_);
        }
        gameIcons_ = ImageList_Create(IconSize(), IconSize(), ILC_COLOR32, static_cast<int>(gameRows_.size()), 0);
        gameIconIndex_.assign(gameRows_.size(), I_IMAGENONE);
        for (std::size_t index = 0; index < gameRows_.size(); ++index) {
            const SmallPicture* picture = gameRows_[index].IconRow ? IconOf(static_cast<int>(*gameRows_[index].IconRow)) : nullptr;
            if (picture == nullptr || gameIcons_ == nullptr) {
                continue;
            }
            if (HBITMAP bitmap = BitmapOf(*picture); bitmap != nullptr) {
                gameIconIndex_[index] = ImageList_Add(gameIcons_, bitmap, nullptr);
                DeleteObject(bitmap);
            }
        }
        ListView_SetImageList(GamesList, gameIcons_, LVSIL_SMALL);
        ListView_SetItemCountEx(GamesList, static_cast<int>(gameRows_.size()), 0);
        FitGameColumns();
        InvalidateRect(GamesList, nullptr, TRUE);
    }
}

void TForm2::StandingsFollowScan() {
    // A new scan's rows have no standings until it ends (RowCountChanged drops the last
    // scan's); then its rows get theirs, and "Newest only" keeps its newest.
    if (!controller_.Running() && standingRows_ != controller_.RowCount()) {
        RefreshStandings();
    }
}

void TForm2::ShowKeptRows() {
    HideToolTip();
    const std::vector<int> selected = SelectedRows();
    order_.clear();
    for (int row = 0; row < controller_.RowCount(); ++row) {
        // Rows past the flags (added since) are shown.
        if (kept_.empty() || static_cast<std::size_t>(row) >= kept_.size() || kept_[static_cast<std::size_t>(row)]) {
            order_.push_back(row);
        }
    }
    if (sortColumn_ >= 0) {
        std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return RowBefore(a, b); });
    }
    ListView_SetItemCountEx(ListView, static_cast<int>(order_.size()), 0);
    SelectRows(selected);
    InvalidateRect(ListView, nullptr, TRUE);
}

void TForm2::SetNewestOnly(bool on) {
    newestOnly_ = on;
    // While a scan runs every row stays in sight; its end keeps the newest.
    if (controller_.Running()) {
        kept_.clear();
        ShowKeptRows();
        return;
    }
    RefreshStandings();
}

const gui::RowStanding* TForm2::StandingOf(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < standings_.size() ? &standings_[static_cast<std::size_t>(row)]
                                                                          : nullptr;
}

std::u16string TForm2::ShownCell(int row, int column) const {
    const std::u16string& text = controller_.Row(row)[static_cast<std::size_t>(column)];
    if (column == kColFits) {
        if (const gui::RowStanding* standing = StandingOf(row)) {
            return gui::MarkedFitsText(text, standing->Mark);
        }
    }
    return text;
}

bool TForm2::SupersededAt(int viewIndex) const {
    if (viewIndex < 0 || viewIndex >= static_cast<int>(order_.size())) {
        return false;
    }
    const gui::RowStanding* standing = StandingOf(order_[static_cast<std::size_t>(viewIndex)]);
    return standing != nullptr && standing->Mark == gui::RowMark::Superseded;
}

COLORREF TForm2::TextColourAt(int viewIndex) const {
    const bool selected = (ListView_GetItemState(ListView, viewIndex, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (selected && GetFocus() == ListView) {
        return GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // A superseded update is dimmed: the newest that fits its game is another.
    return GetSysColor(SupersededAt(viewIndex) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
}

// ---- The "Games" view -------------------------------------------------------------------

void TForm2::CreateGamesList() {
    // A game's tooltip is where it was found (LVN_GETINFOTIP).
    ListView_SetExtendedListViewStyle(GamesList,
                                      LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    for (int column = 0; column < gui::kGameColumnCount; ++column) {
        std::wstring title = FromUtf8(gui::kGameColumnTitles[static_cast<std::size_t>(column)]);
        LVCOLUMNW description{};
        description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        description.fmt = LVCFMT_LEFT;
        description.cx = Scaled(80);
        description.pszText = title.data();
        description.iSubItem = column;
        if (ListView_InsertColumn(GamesList, column, &description) < 0) {
            throw Exception("Cannot create the games view's columns");
        }
    }
    FitGameColumns();
}

void TForm2::FitGameColumns() {
    // Each column as wide as its title or its widest cell (the title's with its icon).
    for (int column = 0; column < gui::kGameColumnCount; ++column) {
        const auto c = static_cast<std::size_t>(column);
        int width = ListView_GetStringWidth(GamesList, FromUtf8(gui::kGameColumnTitles[c]).c_str());
        for (const gui::GameRow& row : gameRows_) {
            width = std::max(width, ListView_GetStringWidth(GamesList, FromUtf16(row.Cells[c]).c_str()) +
                                        (column == gui::kGameColTitle ? IconSize() + Scaled(kIconGap) : 0));
        }
        ListView_SetColumnWidth(GamesList, column, width + Scaled(kCellPadding) + Scaled(kIconGap));
    }
}

void TForm2::ShowGamesView(bool on) {
    if (on) {
        RefreshStandings();
    }
    const bool hadFocus = GetFocus() == ListView || GetFocus() == GamesList;
    HideToolTip();
    ShowWindow(GamesList, on ? SW_SHOW : SW_HIDE);
    ShowWindow(ListView, on ? SW_HIDE : SW_SHOW);
    if (hadFocus) {
        SetFocus(on ? GamesList : ListView);
    }
}

void TForm2::GameCellText(LVITEMW& item) const {
    const bool shown = item.iItem >= 0 && item.iItem < static_cast<int>(gameRows_.size());
    if ((item.mask & LVIF_IMAGE) != 0) {
        const auto at = static_cast<std::size_t>(item.iItem);
        item.iImage = shown && item.iSubItem == gui::kGameColTitle && at < gameIconIndex_.size() ? gameIconIndex_[at]
                                                                                                 : I_IMAGENONE;
    }
    if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
        item.pszText[0] = L'\0';
        if (shown && item.iSubItem >= 0 && item.iSubItem < gui::kGameColumnCount) {
            const std::wstring text =
                FromUtf16(gameRows_[static_cast<std::size_t>(item.iItem)].Cells[static_cast<std::size_t>(item.iSubItem)]);
            const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
            std::copy_n(text.begin(), length, item.pszText);
            item.pszText[length] = L'\0';
        }
    }
}

LRESULT TForm2::HandleGamesNotify(const NMHDR& header, LPARAM lParam) {
    if (header.code == LVN_GETDISPINFOW) {
        GameCellText(reinterpret_cast<NMLVDISPINFOW*>(lParam)->item);
    } else if (header.code == LVN_GETINFOTIPW) {
        auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(lParam);
        const auto& games = controller_.Games().Games();
        if (tip.pszText != nullptr && tip.cchTextMax > 0 && tip.iItem >= 0 &&
            tip.iItem < static_cast<int>(gameRows_.size()) && gameRows_[static_cast<std::size_t>(tip.iItem)].Game < games.size()) {
            const std::wstring path = FromUtf16(
                gui::WithVisibleControls(DisplayText(games[gameRows_[static_cast<std::size_t>(tip.iItem)].Game].Name)));
            const std::size_t length = std::min(path.size(), static_cast<std::size_t>(tip.cchTextMax) - 1);
            std::copy_n(path.begin(), length, tip.pszText);
            tip.pszText[length] = L'\0';
        }
    }
    return 0;
}

}  // namespace korvane::win32
