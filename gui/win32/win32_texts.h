// Texts between the core's UTF-8 and the UTF-16 that the window's Win32 calls take, and
// the folder the user names on the command line or by dropping it, made into the form
// the scan wants (UTF-8, as the core keeps every name).
#pragma once

#include <string>
#include <string_view>

#include "gui/shared/window_texts.h"

namespace korvane::win32 {

// The core's texts (names, paths, messages) are UTF-8.
std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view text);

// Clipboard text ends its lines with CR LF.
std::wstring WithCrLf(std::wstring_view text);

// A folder the user named: made absolute against the current folder, with its final
// separator. Raises Exception when the system cannot make the name absolute.
std::string FolderArgument(const std::wstring& name);

// What the window is started with for a command line "korvane.exe [--game PATH]...
// [FOLDER]": FOLDER made absolute (FolderArgument), or empty without one (the start-up
// rule, gui::ChooseStart, then decides), and each PATH as given. Raises Exception with
// the usage for wrong arguments.
gui::WindowArguments ArgumentsFromCommandLine(const wchar_t* commandLine);

}  // namespace korvane::win32
