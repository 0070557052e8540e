// korvane.exe [--game PATH]... [FOLDER]: the window, for FOLDER or else the folder the
// start-up rule chooses (gui::ChooseStart), its rows matched against the games at each
// PATH (or those remembered).
#include <windows.h>

#include <exception>
#include <string>

#include "gui/shared/scan_controller.h"
#include "gui/shared/window_start.h"
#include "gui/win32/form2.h"
#include "gui/win32/win32_settings.h"
#include "gui/win32/win32_texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace korvane::win32;
    korvane::gui::WindowArguments arguments;
    try {
        arguments = ArgumentsFromCommandLine(GetCommandLineW());
    } catch (...) {
        ShowErrorBox(nullptr, std::current_exception());
        return 2;
    }
    if (arguments.Help || arguments.Version) {
        // There is no console to print on: the answer in an information box, and the
        // program ends as asked.
        ShowInformationBox(nullptr, arguments.Help ? korvane::gui::WindowHelpText()
                                                   : std::string(korvane::gui::kWindowVersionText));
        return 0;
    }
    try {
        // What the last run left: the folder, the games and the column widths.
        const SettingsPlace place;
        const korvane::gui::WindowSettings remembered = ReadSettings(place);
        const korvane::gui::StartChoice start =
            korvane::gui::ChooseStart({arguments.Folder, arguments.Games, korvane::gui::ProgramFolder(),
                                       remembered.UpdatesFolder, remembered.GamePaths});
        TForm2 form(instance, start.Folder, true);
        form.SetColumnWidths(remembered.ColumnWidths);
        for (const std::string& game : start.Games) {
            form.ChooseGame(game);  // a path that is no game is told, and listed under "Games..."
        }
        form.RememberIn(place);
        form.Show();
        return RunMessageLoop(form);
    } catch (...) {
        ShowErrorBox(nullptr, std::current_exception());
        return 1;
    }
}
