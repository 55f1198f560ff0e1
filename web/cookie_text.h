#pragma once
// Cookie texts: "name=value;" pairs without blanks, as the engine sends and merges them.
#include <string>
#include <string_view>

namespace brevink {

// The text before the first ";" of a Set-Cookie value; empty when there is no ";".
std::string CookiePairOf(std::string_view line);
// The pairs of the block's lines that begin with "Set-Cookie:" (case ignored; the blanks and
// tabs after the colon skipped), each + ";". A pair holding a control byte is left out.
std::string HarvestSetCookies(std::string_view headerBlock);
// Each new pair replaces, in place, every pair of `current` with the same name (ASCII case
// ignored, whole names only, blanks before a name skipped); a new name is appended.
std::string MergeCookies(std::string_view current, std::string_view newPairs);

}  // namespace brevink
