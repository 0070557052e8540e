// korvane [--game PATH]... [FOLDER]: the window over FOLDER, else as the start-up rule
// chooses (gui/shared/window_start.h), its rows matched against the games at each PATH
// (else those remembered).
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/qt/form2.h"
#include "gui/qt/window_settings.h"
#include "gui/shared/window_design.h"
#include "gui/shared/window_start.h"
#include "gui/shared/window_texts.h"
#include "platform/errors.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane;
    // --help and --version are answered on stdout, with no window and no display needed.
    if (const std::optional<gui::WindowArguments> asked =
            gui::ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
        asked && (asked->Help || asked->Version)) {
        const std::string text = asked->Help ? gui::WindowHelpText() : std::string(gui::kWindowVersionText) + "\n";
        return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s: %s\n", gui::kForm2Design.ErrorCaption,
                     gui::ErrorBoxText("There is no display to show the window on (DISPLAY is not set)").c_str());
        return 1;
    }
    // Qt takes its own options out of argv; what is left is the program's.
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(":/korvane/icon.png"));
    const std::optional<gui::WindowArguments> arguments =
        gui::ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments) {
        // Wrong arguments end the program with 2, as on Windows.
        qt::TForm2::ShowError(nullptr, std::make_exception_ptr(Exception(gui::kUsageText)));
        return 2;
    }
    try {
        // What the last run left: the folder, the games and the column widths.
        QSettings store(qt::SettingsFormat(), QSettings::UserScope, qt::kSettingsOrganisation,
                        qt::kSettingsApplication);
        const gui::WindowSettings remembered = qt::ReadSettings(store);
        // A relative folder is made absolute, so the status text says where the list
        // goes; its bytes name it to the file system unchanged.
        const gui::StartChoice start = gui::ChooseStart(
            {!arguments->Folder.empty() ? gui::FolderFromArgument(std::filesystem::absolute(arguments->Folder).string())
                                        : std::string(),
             arguments->Games, gui::ProgramFolder(), remembered.UpdatesFolder, remembered.GamePaths});
        qt::TForm2 form(start.Folder);
        form.SetColumnWidths(remembered.ColumnWidths);
        for (const std::string& game : start.Games) {
            form.AddGames(game);
        }
        form.RememberIn(&store);
        form.ShowAsDesigned();
        return QApplication::exec();
    } catch (...) {
        qt::TForm2::ShowError(nullptr, std::current_exception());
        return 1;
    }
}
