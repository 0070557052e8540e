// Win32 parts of the test helpers (the POSIX ones are in test_support_posix.cpp).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/platform_win32.h"
#include "tests/test_support.h"

namespace korvane::testing {

// Makes uniquely named temporary folders and runs a program with its output sent to files in one
// of them. RunCommand joins the arguments into the single command line Windows takes, with Quoted
// keeping each one whole, and passes the child inheritable handles for its three standard streams.
// It reads the files only after the process has ended. Folder names combine process ID, tick count
// and a counter, and a failure other than a name already taken ends the attempts at once.
TempFolder::TempFolder() {
    char base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("cannot find the temporary folder");
    }
    std::string prefix(base, length);
    while (!prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/')) {
        prefix.pop_back();
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate = prefix + "\\korvane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

namespace {

// One argument as the C run-time's command-line parser reads it back.
std::string Quoted(const std::string& arg) {
    // An empty argument must go on to be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes are special only before a quote: each is doubled and one more escapes
            // the quote, so a\"b, with one backslash, is written with three. Before other
            // characters they stay as they are.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    // TRUE marks the handle inheritable; without it the child could not use the handle even though
    // CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workingFolder) {
    // Output goes through temporary files so a large stdout cannot dead-lock against stderr.
    CommandResult result;
    {
        // The scratch folder lives only in this block, while `result` lies outside it and keeps
        // the texts after the files are removed.
        TempFolder scratch;
        const std::string outPath = scratch.File("out");
        const std::string errPath = scratch.File("err");
        std::string commandLine;
        for (const std::string& arg : argv) {
            if (!commandLine.empty()) {
                commandLine += ' ';
            }
            commandLine += Quoted(arg);
        }
        const HANDLE input = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
        const HANDLE output = InheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
        const HANDLE error = InheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
        // The arguments are UTF-8, as the program keeps names.
        std::wstring wideCommandLine = platform::WideFromUtf8(commandLine);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, so it gets a mutable buffer; the
        // temporary wide strings last until the call is over.
        const BOOL started =
            CreateProcessW(platform::WideFromUtf8(argv.at(0)).c_str(), wideCommandLine.data(), nullptr, nullptr, TRUE,
                           0, nullptr, workingFolder.empty() ? nullptr : platform::WideFromUtf8(workingFolder).c_str(),
                           &startup, &process);
        // The child has its own copies by now. These were opened without delete sharing, so
        // leaving them open would keep the scratch files from being removed.
        CloseHandle(input);
        CloseHandle(output);
        CloseHandle(error);
        // On failure exitCode keeps its initial -1, and only `err` tells what happened.
        if (!started) {
            result.err = "cannot start " + argv[0];
            return result;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
        result.exitCode = static_cast<int>(exitCode);
        result.out = ReadFileText(outPath);
        result.err = ReadFileText(errPath);
    }
    return result;
}

}  // namespace korvane::testing
