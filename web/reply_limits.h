#pragma once
// How much of a reply body the engine reads: a limit in bytes with what happens above it, and
// an optional test that says the body so far is enough. Both engines take them.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brevink {

// A reply of the webmaster platform (counts, link pages, disavow answers).
inline constexpr size_t kPlatformReplyLimit = size_t{64} << 20;
// The platform's page that lists the account's sites (a few KiB for a few dozen sites).
inline constexpr size_t kSiteListReplyLimit = size_t{8} << 20;
// A reply of the account service in the login exchange: token, captcha code, captcha image,
// the login answer (each a few KiB).
inline constexpr size_t kAccountReplyLimit = size_t{1} << 20;
// A page read for its title: the title is what arrived within this many bytes.
inline constexpr size_t kTitleReadLimit = size_t{1} << 20;
// A reply of the rank service.
inline constexpr size_t kRankReplyLimit = size_t{1} << 20;

enum class OverLimit {
    Fail,      // a body longer than the limit fails the request (nothing of it is kept)
    KeepPart,  // the first `limit` bytes are the body; the rest is not read
};

// Asked each time bytes arrive: `body` is all of the body so far and `fresh` the position
// where this call's new bytes begin (earlier bytes were seen before, so a search need only
// look at the new ones and a short overlap). True ends the reading: the body so far counts
// as the whole body.
using EnoughTest = std::function<bool(std::string_view body, size_t fresh)>;

struct ReplyBounds {
    size_t limit = 0;  // bytes of the body; 0: no limit
    OverLimit overLimit = OverLimit::Fail;
    EnoughTest enough;  // empty: the body is read to its end
};

// Enough once `marker` has arrived, ASCII case ignored (e.g. "</title>"). Each call looks at
// the new bytes and the marker's length less one before them, so a marker split between two
// arrivals is found too.
EnoughTest EnoughOnceContains(std::string marker);

// A size for a failure text: "64 MiB", "512 KiB" or "1000 bytes".
std::string SizeText(size_t bytes);

// The engine's failure text for a body over `limit` (OverLimit::Fail): "reply larger than 64 MiB".
std::string OverLimitText(size_t limit);

}  // namespace brevink
