#pragma once
// The names a user's list gives (tick lists, keep-lists, blocklists), in the URL model's one
// form: "domain:" lines and URL lines.
#include <optional>
#include <string>
#include <string_view>

#include "web/url_model.h"

namespace brevink {

// The line without blanks and tabs at its ends.
std::string_view TrimmedLine(std::string_view line);

// True when the (trimmed) line starts with "domain:", any case; `name` gets the rest, trimmed.
bool IsDomainLine(std::string_view line, std::string_view& name);

// The domain that a "domain:" line names, canonical (CanonicalHost); empty when it names none:
// not exactly a host (a port, a wildcard, a URL, a blank inside), no dot, or itself a public
// suffix ("com", "com.cn", "blogspot.com").
std::string ListedDomain(std::string_view name);

// The parts of a URL line: a text without a blank or control byte, that has a scheme ("x://")
// or a dot, and that the URL model reads; nothing otherwise.
std::optional<ParsedUrl> ListedUrl(std::string_view line);

// What two URLs are matched by: scheme, host, port (unless the scheme's own), path and query,
// as the URL model gives them ("http://a.example/p?q"). The fragment plays no part.
std::string UrlKey(const ParsedUrl& url);

}  // namespace brevink
