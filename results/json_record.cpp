#include "results/json_record.h"

#include <vector>

#include "results/display_text.h"
#include "scan/package_reader.h"

namespace korvane {

namespace {

std::string Hex(const Bytes4& bytes) { return HexBytes(bytes.data(), bytes.size()); }

// The names DecodeRegions gives, one list entry each. Only "Region Free" holds a
// blank inside a name.
std::vector<std::string> RegionNames(std::uint32_t flags) {
    const std::string text = DecodeRegions(flags);
    if (text == "Region Free") {
        return {text};
    }
    std::vector<std::string> names;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(' ', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > begin) {
            names.push_back(text.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return names;
}

}  // namespace

nlohmann::ordered_json JsonRecord(std::int32_t number, const std::string& entryName, const Package& package) {
    nlohmann::ordered_json executables = nlohmann::ordered_json::array();
    for (const PatchExecutable& executable : package.Executables) {
        executables.push_back({
            {"media_id", Hex(executable.MediaId)},
            {"regions", Hex(executable.Regions)},
            {"region_names", RegionNames(ReadBigEndian32(executable.Regions.data()))},
        });
    }
    nlohmann::ordered_json record;
    record["number"] = number;
    record["file"] = DisplayTextUtf8(entryName);
    record["patch_name"] = DisplayNameUtf8(package);
    record["media_id"] = Hex(package.MediaId);
    record["title_id"] = Hex(package.TitleId);
    record["executables"] = std::move(executables);
    record["damaged"] = package.Damaged();
    record["problem"] = package.Damaged() ? nlohmann::ordered_json(package.Problem) : nlohmann::ordered_json();
    return record;
}

std::string JsonLine(std::int32_t number, const std::string& entryName, const Package& package) {
    // Every text is valid UTF-8 by now, so the strict serializer never throws here.
    std::string line = JsonRecord(number, entryName, package).dump();
    line += '\n';
    return line;
}

}  // namespace korvane
