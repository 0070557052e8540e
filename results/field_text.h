// How a package's binary fields read as text: IDs and flags as hexadecimal digits, the
// region flags as region names. The cells, the summary line and the JSON record all
// show the fields through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/package.h"

namespace korvane {

// Each byte as two upper-case hexadecimal digits, in storage order.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
// Four bytes as eight digits (an ID or the region flags).
inline std::string HexBytes(const Bytes4& bytes) { return HexBytes(bytes.data(), bytes.size()); }

// The region names a region flags value is marked for, in their fixed order: "PAL" or
// "PAL(A)" and "PAL(E)", "NTSC/J" or its parts "NTSC/J(J)", "NTSC/J(C)", "NTSC/J(0)",
// "NTSC/U"; all flags set is "Region Free" alone; none of these gives no name.
std::vector<std::string_view> DecodeRegions(std::uint32_t flags);
// The names joined by one blank.
std::string RegionNamesText(std::uint32_t flags);

}  // namespace korvane
