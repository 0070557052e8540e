#include "results/json_record.h"

#include "results/display_text.h"
#include "results/field_text.h"
#include "scan/package_reader.h"
#include "text/text.h"

namespace korvane {

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain = 0;  // where the run of bytes written as they are begins
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                static constexpr char kDigits[] = "0123456789abcdef";
                out += "\\u00";
                out += kDigits[byte >> 4];
                out += kDigits[byte & 0x0F];
                break;
            }
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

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
        AppendJsonString(buffer_, text);
        if (buffer_.size() >= kPiece) {
            Flush();
        }
    }

    // `,"name":` and `value` as a JSON string: a record's field after its first.
    void StringField(std::string_view name, std::string_view value) {
        Raw(",\"");
        Raw(name);
        Raw("\":");
        String(value);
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
                   const std::vector<std::string>* fits, const JsonStanding* standing) {
    const Package& package = row.Package;
    JsonWriter out(sink);
    out.Raw("{\"number\":");
    out.Raw(std::to_string(number));
    out.StringField("file", DisplayTextUtf8(row.Name));
    out.StringField("patch_name", DisplayNameUtf8(package));
    out.StringField("media_id", HexBytes(package.MediaId));
    out.StringField("title_id", HexBytes(package.TitleId));
    out.StringField("title_name", Utf16ToUtf8(package.TitleName));
    out.StringField("publisher", Utf16ToUtf8(package.Publisher));
    out.StringField("description", Utf16ToUtf8(package.Description));
    out.StringField("version", VersionText(package.Version));
    out.StringField("base_version", VersionText(package.BaseVersion));
    out.StringField("content_type", HexWord(package.ContentType));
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
    if (standing != nullptr) {
        out.Raw(standing->Newest ? ",\"newest\":true,\"superseded_by\":" : ",\"newest\":false,\"superseded_by\":");
        if (standing->SupersededBy) {
            out.String(DisplayTextUtf8(*standing->SupersededBy));
        } else {
            out.Raw("null");
        }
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

std::string JsonLine(std::int32_t number, const ResultRow& row, const std::vector<std::string>* fits,
                     const JsonStanding* standing) {
    std::string line;
    WriteJsonLine(number, row, [&line](std::string_view piece) { line += piece; }, fits, standing);
    return line;
}

}  // namespace korvane
