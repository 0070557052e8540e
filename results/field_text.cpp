#include "results/field_text.h"

namespace korvane {

std::vector<std::string_view> DecodeRegions(std::uint32_t v) {
    if (v == 0xFFFFFFFFu) {
        return {"Region Free"};
    }
    std::vector<std::string_view> names;
    if ((v & 0x00FF0000u) == 0x00FF0000u) {
        names.push_back("PAL");
    } else {
        if ((v & 0x00010000u) != 0) {
            names.push_back("PAL(A)");
        }
        if ((v & 0x00FE0000u) == 0x00FE0000u) {
            names.push_back("PAL(E)");
        }
    }
    if ((v & 0x0000FF00u) == 0x0000FF00u) {
        names.push_back("NTSC/J");
    } else {
        if ((v & 0x00000100u) != 0) {
            names.push_back("NTSC/J(J)");
        }
        if ((v & 0x00000200u) != 0) {
            names.push_back("NTSC/J(C)");
        }
        if ((v & 0x0000FC00u) == 0x0000FC00u) {
            names.push_back("NTSC/J(0)");
        }
    }
    if ((v & 0x000000FFu) == 0x000000FFu) {
        names.push_back("NTSC/U");
    }
    return names;
}

std::string RegionNamesText(std::uint32_t flags) {
    std::string text;
    for (const std::string_view name : DecodeRegions(flags)) {
        if (!text.empty()) {
            text += ' ';
        }
        text += name;
    }
    return text;
}

}  // namespace korvane
