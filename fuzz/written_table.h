#pragma once
// The link table a writer's round trip target writes: rows made from the fuzz input, each with
// a URL a list reader must read back (scheme, host from a small pool so that hosts repeat and
// nest, a path of URL characters and a few Chinese ones) and an anchor and title of any bytes
// (commas, quotes, line breaks, formula signs, half characters).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/link_rows.h"
#include "web/codepage.h"

namespace brevink_fuzz {

class InputBytes {
  public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Text(size_t max) {
        const size_t length = Next() % (max + 1);
        std::string text;
        while (text.size() < length && !empty()) {
            text += static_cast<char>(Next());
        }
        return text;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline std::string HostFrom(InputBytes& in) {
    static const char* const kLabels[] = {"a", "b", "www", "xn--fiqs8s", "c-d", "9"};
    static const char* const kTops[] = {".example.com", ".example.org", ".com", ".net"};
    std::string host;
    for (int labels = in.Next() % 3; labels > 0; --labels) {
        host += std::string(kLabels[in.Next() % 6]) + ".";
    }
    host += kLabels[in.Next() % 6];
    return host + kTops[in.Next() % 4];
}

inline std::string UrlFrom(InputBytes& in) {
    static const std::string kPathChars = "abcz019-._~/%?=&+";
    static const std::string kChinese[] = {brevink::Gb18030(u8"中"), brevink::Gb18030(u8"文"),
                                           brevink::Gb18030(u8"页")};
    std::string url = (in.Next() % 2 ? "https://" : "http://") + HostFrom(in) + "/";
    for (size_t length = in.Next() % 24; length > 0; --length) {
        const uint8_t pick = in.Next();
        url += pick % 8 == 0 ? kChinese[pick / 8 % 3] : std::string(1, kPathChars[pick % 17]);
    }
    return url;
}

// Up to 48 rows; `ticked` (when given) says for each row whether it is ticked.
inline std::vector<brevink::test::RowSpec> RowsFrom(InputBytes& in) {
    std::vector<brevink::test::RowSpec> rows;
    for (size_t count = in.Next() % 49; count > 0 && !in.empty(); --count) {
        const bool checked = in.Next() % 2 == 0;
        std::string url = UrlFrom(in);
        std::string anchor = in.Text(24);
        std::string title = in.Text(24);
        rows.emplace_back(std::move(url), std::move(anchor), std::move(title), -1, checked);
    }
    return rows;
}

}  // namespace brevink_fuzz
