// korvane.exe [--game PATH] [FOLDER]: the window, for FOLDER or else the folder that
// holds the program, its rows matched against the game at PATH.
#include <windows.h>

#include <exception>
#include <string>

#include "gui/win32/form2.h"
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
        TForm2 form(instance, std::move(arguments.Folder), true);
        for (const std::string& game : arguments.Games) {
            form.ChooseGame(game);  // a path that is no game is told in the status
        }
        form.Show();
        return RunMessageLoop(form);
    } catch (...) {
        ShowErrorBox(nullptr, std::current_exception());
        return 1;
    }
}
