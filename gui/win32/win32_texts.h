// Texts between the core's bytes and the UTF-16 that the window's Win32 calls take, and
// the folder the user names on the command line or by dropping it, made into the form
// the scan wants (the core's file calls take the system code page).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::win32 {

std::wstring FromUtf8(std::string_view text);
// A text in the system code page: the core's paths and the system's error texts.
std::wstring FromAnsi(std::string_view text);
std::wstring FromUtf16(std::u16string_view text);
// The text in the system code page, or nothing when a character has no place in it.
std::optional<std::string> ToAnsi(std::wstring_view text);

// Clipboard text ends its lines with CR LF.
std::wstring WithCrLf(std::wstring_view text);

// A folder the user named: made absolute against the current folder, in the system
// code page (through its short name when the long one does not fit the code page), with
// its final separator. Raises Exception when the name cannot be given to the scan.
std::string FolderArgument(const std::wstring& name);

// The folder to scan for a command line "korvane.exe [FOLDER]": FOLDER, or the
// program's folder without one. Raises Exception for more than one argument.
std::string FolderFromCommandLine(const wchar_t* commandLine);

}  // namespace korvane::win32
