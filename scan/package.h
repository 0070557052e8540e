// What the reader learns from one title update package, as a plain value. Everything
// shown or saved of a package is derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/package_layout.h"

namespace korvane {

using Bytes4 = std::array<std::uint8_t, 4>;

// A patch executable whose data begins with "XEX2" and whose fields came whole.
struct PatchExecutable {
    Bytes4 MediaId{};
    Bytes4 Regions{};  // the region flags as stored, most significant byte first
};

struct Package {
    // The low byte of each display-name character up to the first zero one: the text
    // the row and the list file show.
    std::string PatchName;
    Bytes4 MediaId{};
    Bytes4 TitleId{};
    // The whole display name as stored: 16-bit characters, high byte first.
    std::array<std::uint8_t, kDisplayNameSize> DisplayName{};
    // In table order.
    std::vector<PatchExecutable> Executables;
    // The metadata (none of it is shown in the table or the list).
    std::uint32_t ContentType = 0;
    std::uint32_t MetadataVersion = 0;
    std::uint32_t Version = 0;      // the version the update brings
    std::uint32_t BaseVersion = 0;  // the version it applies to
    // 16-bit characters up to the first zero one, as stored (lone surrogates stay).
    std::u16string TitleName;
    std::u16string Publisher;
    std::u16string Description;
    // PNG images as stored; empty when there is none (or it is not a PNG image).
    std::vector<std::uint8_t> PackageIcon;
    std::vector<std::uint8_t> GameIcon;
    // Empty for a whole package; otherwise what is wrong with it (the first thing found).
    std::string Problem;

    bool Damaged() const { return !Problem.empty(); }
};

}  // namespace korvane
