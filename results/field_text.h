// How a package's binary fields read as text: IDs and flags as hexadecimal digits (HexBytes, in
// text/text.h), the
// region flags as region names. The cells, the summary line and the JSON record all
// show the fields through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/package.h"
#include "text/text.h"  // HexBytes: an ID or the region flags as digits

namespace korvane {

// The region names a region flags value is marked for, in their fixed order: "PAL" or
// "PAL(A)" and "PAL(E)", "NTSC/J" or its parts "NTSC/J(J)", "NTSC/J(C)", "NTSC/J(0)",
// "NTSC/U"; all flags set is "Region Free" alone; none of these gives no name.
std::vector<std::string_view> DecodeRegions(std::uint32_t flags);
// The names joined by one blank.
std::string RegionNamesText(std::uint32_t flags);

}  // namespace korvane
