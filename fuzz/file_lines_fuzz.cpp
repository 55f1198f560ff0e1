// The line reader over any bytes: the first byte chooses the chunk size (1..32) and the line cap
// (4..508 bytes), the rest is the file. The lines are the same at any chunk size; their count and
// numbers are those of the line breaks (LF, or the LF unit of UTF-16 after its mark); a line is
// too long exactly when its bytes pass the cap; no line holds a line break.
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_lines.h"
#include "fuzz/fuzz_check.h"

using namespace brevink;

namespace {

struct Line {
    std::string text;
    bool tooLong;
    bool damaged;
    bool operator==(const Line&) const = default;
};

std::vector<Line> ReadAll(std::string_view bytes, size_t chunk, size_t cap,
                          FileEncoding& encoding) {
    FileLines lines = FileLines::OfBytes(bytes, chunk, cap);
    std::vector<Line> read;
    FileLine line;
    while (lines.Next(line)) {
        Check(line.number == read.size() + 1);
        Check(line.text.find('\n') == std::string::npos);
        Check(!line.tooLong || line.text.empty());
        read.push_back({line.text, line.tooLong, line.damaged});
    }
    Check(!lines.Failed());
    encoding = lines.Encoding();
    return read;
}

// The raw length of each line (its CR included), cut by the reference's own rule.
std::vector<size_t> RawLengths(std::string_view body, size_t unit, bool bigEndian) {
    std::vector<size_t> lengths;
    size_t start = 0;
    size_t at = 0;
    for (; at + unit <= body.size(); at += unit) {
        const bool lf = unit == 1 ? body[at] == '\n'
                                  : body[at + (bigEndian ? 1 : 0)] == '\n' &&
                                        body[at + (bigEndian ? 0 : 1)] == '\0';
        if (lf) {
            lengths.push_back(at - start);
            start = at + unit;
        }
    }
    if (start < body.size()) {
        lengths.push_back(body.size() - start);
    }
    return lengths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 32;
    const size_t cap = 4 + (data[0] / 32) * 72;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FileEncoding encoding{};
    FileEncoding whole{};
    const std::vector<Line> lines = ReadAll(bytes, chunk, cap, encoding);
    Check(lines == ReadAll(bytes, 1 << 16, cap, whole));
    Check(encoding == whole);

    std::string_view body = bytes;
    size_t unit = 1;
    bool big = false;
    if (encoding == FileEncoding::Utf16Le || encoding == FileEncoding::Utf16Be) {
        body.remove_prefix(2);
        unit = 2;
        big = encoding == FileEncoding::Utf16Be;
    } else if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    } else if (body.starts_with("\x84\x31\x95\x33")) {
        body.remove_prefix(4);
    }
    const std::vector<size_t> lengths = RawLengths(body, unit, big);
    Check(lengths.size() == lines.size());
    for (size_t i = 0; i < lines.size() && i < lengths.size(); ++i) {
        Check(lines[i].tooLong == (lengths[i] > cap));
    }
    return 0;
}
