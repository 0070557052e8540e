#include "platform/platform.h"

namespace korvane::platform {

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
                ++i;
            }
            line += ' ';
        } else {
            line += text[i];
        }
    }
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) {
        line.pop_back();
    }
    return line;
}

}  // namespace korvane::platform
