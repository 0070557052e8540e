// Seed inputs for the fuzz targets, made by the package writer: whole packages of
// several table shapes and the same packages cut at every field boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::fuzz {

struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Seed> MakeSeeds();

}  // namespace korvane::fuzz
