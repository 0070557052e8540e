// Windows build of korvane-scan: standard output in binary mode, so every line ends in
// LF alone and the summary lines come out byte for byte, as on Linux. Runs before main.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool kBinaryStdout = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}();

}  // namespace
