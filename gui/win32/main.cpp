// korvane.exe [FOLDER]: the window, for FOLDER or else the folder that holds the program.
#include <windows.h>

#include <exception>

#include "gui/win32/form2.h"
#include "gui/win32/win32_texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace korvane::win32;
    std::string folder;
    try {
        folder = FolderFromCommandLine(GetCommandLineW());
    } catch (...) {
        ShowErrorBox(nullptr, std::current_exception());
        return 2;
    }
    try {
        TForm2 form(instance, std::move(folder), true);
        form.Show();
        return RunMessageLoop(form);
    } catch (...) {
        ShowErrorBox(nullptr, std::current_exception());
        return 1;
    }
}
