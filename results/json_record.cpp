#include "results/json_record.h"

#include "results/display_text.h"
#include "results/field_text.h"
#include "scan/package_reader.h"
#include "text/text.h"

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
        std::size_t plain = 0;  // where the run of bytes written as they are begins
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                continue;
            }
            buffer_.append(text.substr(plain, i - plain));
            plain = i + 1;
            switch (byte) {
                case '"': buffer_ += "\\\""; break;
                case '\\': buffer_ += "\\\\"; break;
                case '\b': buffer_ += "\\b"; break;
                case '\f': buffer_ += "\\f"; break;
                case '\n': buffer_ += "\\n"; break;
                case '\r': buffer_ += "\\r"; break;
                case '\t': buffer_ += "\\t"; break;
                default: {
                    static constexpr char kDigits[] = "0123456789abcdef";
                    buffer_ += "\\u00";
                    buffer_ += kDigits[byte >> 4];
                    buffer_ += kDigits[byte & 0x0F];
                    break;
                }
            }
            if (buffer_.size() >= kPiece) {
                Flush();
            }
        }
        buffer_.append(text.substr(plain));
        buffer_ += '"';
        if (buffer_.size() >= kPiece) {
            Flush();
        }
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

// The region names of a flags value as a JSON array, remembered for the next
// executable, which mostly has the same flags.
class RegionNamesJson {
public:
    const std::string& For(std::uint32_t flags) {
        if (!valid_ || flags != flags_) {
            std::string array = "[";
            for (const std::string_view name : DecodeRegions(flags)) {
                if (array.size() > 1) {
                    array += ',';
                }
                array += '"';
                array += name;  // the names hold nothing JSON escapes
                array += '"';
            }
            array += ']';
            text_ = std::move(array);
            flags_ = flags;
            valid_ = true;
        }
        return text_;
    }

private:
    bool valid_ = false;
    std::uint32_t flags_ = 0;
    std::string text_;
};

}  // namespace

void WriteJsonLine(std::int32_t number, const ResultRow& row, const JsonSink& sink,
                   const std::vector<std::string>* fits) {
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
    out.Raw(",\"title_name\":");
    out.String(Utf16ToUtf8(package.TitleName));
    out.Raw(",\"publisher\":");
    out.String(Utf16ToUtf8(package.Publisher));
    out.Raw(",\"description\":");
    out.String(Utf16ToUtf8(package.Description));
    out.Raw(",\"version\":");
    out.String(VersionText(package.Version));
    out.Raw(",\"base_version\":");
    out.String(VersionText(package.BaseVersion));
    out.Raw(",\"content_type\":");
    out.String(HexWord(package.ContentType));
    out.Raw(",\"executables\":[");
    RegionNamesJson regionNames;
    bool first = true;
    for (const PatchExecutable& executable : package.Executables) {
        out.Raw(first ? "{\"media_id\":" : ",{\"media_id\":");
        first = false;
        out.String(HexBytes(executable.MediaId));
        out.Raw(",\"regions\":");
        out.String(HexBytes(executable.Regions));
        out.Raw(",\"region_names\":");
        out.Raw(regionNames.For(ReadBigEndian32(executable.Regions.data())));
        out.Raw("}");
    }
    out.Raw("],\"damaged\":");
    out.Raw(package.Damaged() ? "true" : "false");
    out.Raw(",\"problem\":");
    if (package.Damaged()) {
        out.String(package.Problem);
    } else {
        out.Raw("null");
    }
    if (fits != nullptr) {
        out.Raw(",\"fits\":[");
        for (std::size_t i = 0; i < fits->size(); ++i) {
            if (i > 0) {
                out.Raw(",");
            }
            out.String(DisplayTextUtf8((*fits)[i]));
        }
        out.Raw("]");
    }
    out.Raw("}\n");
    out.Flush();
}

std::string JsonLine(std::int32_t number, const ResultRow& row, const std::vector<std::string>* fits) {
    std::string line;
    WriteJsonLine(number, row, [&line](std::string_view piece) { line += piece; }, fits);
    return line;
}

}  // namespace korvane
