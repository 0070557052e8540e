#include "results/json_record.h"

#include "results/display_text.h"
#include "results/field_text.h"
#include "scan/package_reader.h"

namespace korvane {

namespace {

// Collects the record's bytes and hands them on whenever a piece is full.
class JsonWriter {
public:
    explicit JsonWriter(const JsonSink& sink) : sink_(sink) { buffer_.reserve(kPiece + 256); }

    void Raw(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kPiece) {
            Flush();
        }
    }

    // A JSON string of a valid UTF-8 text.
    void String(std::string_view text) {
        buffer_ += '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
                case '"': buffer_ += "\\\""; break;
                case '\\': buffer_ += "\\\\"; break;
                case '\b': buffer_ += "\\b"; break;
                case '\f': buffer_ += "\\f"; break;
                case '\n': buffer_ += "\\n"; break;
                case '\r': buffer_ += "\\r"; break;
                case '\t': buffer_ += "\\t"; break;
                default:
                    if (byte < 0x20) {
                        static constexpr char kDigits[] = "0123456789abcdef";
                        buffer_ += "\\u00";
                        buffer_ += kDigits[byte >> 4];
                        buffer_ += kDigits[byte & 0x0F];
                    } else {
                        buffer_ += c;
                    }
                    break;
            }
            if (buffer_.size() >= kPiece) {
                Flush();
            }
        }
        buffer_ += '"';
    }

    void Flush() {
        if (!buffer_.empty()) {
            sink_(buffer_);
            buffer_.clear();
        }
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const JsonSink& sink_;
    std::string buffer_;
};

}  // namespace

void WriteJsonLine(std::int32_t number, const ResultRow& row, const JsonSink& sink) {
    const Package& package = row.Package;
    JsonWriter out(sink);
    out.Raw("{\"number\":");
    out.Raw(std::to_string(number));
    out.Raw(",\"file\":");
    out.String(DisplayTextUtf8(row.Name));
    out.Raw(",\"patch_name\":");
    out.String(DisplayNameUtf8(package));
    out.Raw(",\"media_id\":");
    out.String(HexBytes(package.MediaId));
    out.Raw(",\"title_id\":");
    out.String(HexBytes(package.TitleId));
    out.Raw(",\"executables\":[");
    bool first = true;
    for (const PatchExecutable& executable : package.Executables) {
        out.Raw(first ? "{\"media_id\":" : ",{\"media_id\":");
        first = false;
        out.String(HexBytes(executable.MediaId));
        out.Raw(",\"regions\":");
        out.String(HexBytes(executable.Regions));
        out.Raw(",\"region_names\":[");
        bool firstName = true;
        for (const std::string_view name : DecodeRegions(ReadBigEndian32(executable.Regions.data()))) {
            if (!firstName) {
                out.Raw(",");
            }
            firstName = false;
            out.String(name);
        }
        out.Raw("]}");
    }
    out.Raw("],\"damaged\":");
    out.Raw(package.Damaged() ? "true" : "false");
    out.Raw(",\"problem\":");
    if (package.Damaged()) {
        out.String(package.Problem);
    } else {
        out.Raw("null");
    }
    out.Raw("}\n");
    out.Flush();
}

std::string JsonLine(std::int32_t number, const ResultRow& row) {
    std::string line;
    WriteJsonLine(number, row, [&line](std::string_view piece) { line += piece; });
    return line;
}

}  // namespace korvane
