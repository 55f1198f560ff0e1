/*
 * Builds the test that ends a body read once a marker has arrived, and the size texts used in
 * over-limit failure messages.
 */
#include "web/reply_limits.h"

#include <algorithm>

namespace brevink {

namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringAsciiCase(char a, char b) {
    return FoldAscii(a) == FoldAscii(b);
}

}  // namespace

EnoughTest EnoughOnceContains(std::string marker) {
    return [marker = std::move(marker)](std::string_view body, size_t fresh) {
        if (marker.empty()) {
            return true;
        }
        // Example: for marker "</title>" (8 bytes) and fresh 100, the search starts at 93, so a
        // marker whose first seven bytes came earlier is still found. A fresh below the marker's
        // length searches from 0.
        const size_t from = fresh >= marker.size() ? fresh - (marker.size() - 1) : 0;
        const std::string_view window = body.substr(std::min(from, body.size()));
        return std::search(window.begin(), window.end(), marker.begin(), marker.end(),
                           SameIgnoringAsciiCase) != window.end();
    };
}

std::string SizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string OverLimitText(size_t limit) {
    return "reply larger than " + SizeText(limit);
}

}  // namespace brevink
