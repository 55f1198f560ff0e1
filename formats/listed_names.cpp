/*
 * Parses the text of one list line. It trims blanks and tabs, recognises a "domain:" prefix in any
 * case, checks that the name is a domain, screens text before the URL parser sees it, and builds
 * the key by which URLs are matched.
 */
#include "formats/listed_names.h"

#include <algorithm>

#include "web/text.h"

namespace brevink {

namespace {

bool HasBlankOrControl(std::string_view text) {
    return text.find_first_of(" \t") != std::string_view::npos || HasControlByte(text);
}

int DefaultPort(std::string_view scheme) {
    // Other schemes return 0, so any explicit port they carry stays in the key.
    return scheme == "http" ? 80 : scheme == "https" ? 443 : 0;
}

}  // namespace

std::string_view TrimmedLine(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    // A line of only blanks and tabs gives an empty view.
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

bool IsDomainLine(std::string_view line, std::string_view& name) {
    constexpr std::string_view kPrefix = "domain:";
    line = TrimmedLine(line);
    if (line.size() < kPrefix.size() ||
        !std::equal(kPrefix.begin(), kPrefix.end(), line.begin(), [](char lower, char c) {
            // Only the line's character is lowercased, because the prefix is lowercase already.
            // "DOMAIN:x" therefore matches.
            return lower == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        })) {
        return false;
    }
    name = TrimmedLine(line.substr(kPrefix.size()));
    return true;
}

std::string ListedDomain(std::string_view name) {
    std::string domain = CanonicalHost(name);
    // An address is no domain: "domain:0.0.1" would take 10.0.0.1 by its labels. A last label of
    // digits only names no top-level domain either.
    const size_t lastDot = domain.rfind('.');
    // Names without a dot, public suffixes and IP addresses are rejected. So is an all-digit last
    // label, such as "host.42".
    if (lastDot == std::string::npos || IsPublicSuffix(domain) || IsIpAddress(domain) ||
        domain.find_first_not_of("0123456789", lastDot + 1) == std::string::npos) {
        return {};
    }
    return domain;
}

std::optional<ParsedUrl> ListedUrl(std::string_view line) {
    // This screening runs before ParseUrl. "example" fails because it has neither a dot nor a
    // scheme, and "a b.com" fails because of its blank.
    if (line.empty() || HasBlankOrControl(line) ||
        (line.find('.') == std::string_view::npos && line.find("://") == std::string_view::npos)) {
        return std::nullopt;
    }
    return ParseUrl(line);
}

std::string UrlKey(const ParsedUrl& url) {
    std::string key;
    key.reserve(url.scheme.size() + url.host.size() + url.path.size() + url.query.size() + 16);
    key.append(url.scheme).append("://").append(url.host);
    if (url.port != 0 && url.port != DefaultPort(url.scheme)) {
        key.append(":").append(std::to_string(url.port));
    }
    key.append(url.path);
    // No "?" is appended for an empty query.
    if (!url.query.empty()) {
        key.append("?").append(url.query);
    }
    return key;
}

}  // namespace brevink
