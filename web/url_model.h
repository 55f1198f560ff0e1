#pragma once
// The one URL model of the program: every URL it reads (platform replies, imports, the
// keep-list, the journal) is parsed by libcurl's URL API; hosts are folded to one form (ASCII
// lower case, no trailing dot, no userinfo or port, internationalised names as their A-label
// via libidn2); registrable domains come from the Public Suffix List (libpsl). URLs the parser
// refuses have no host: nothing is matched to them by guesswork.
// Texts are in the internal code page (GB18030); hosts come out as ASCII. Safe to call from any
// thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brevink {

// Longer texts are refused (no link is that long; it bounds the parser's work).
inline constexpr size_t kMaxUrlBytes = 64 * 1024;

struct ParsedUrl {
    std::string scheme;  // lower case, "http" when the text had none
    std::string host;    // as CanonicalHost gives it; an IPv6 literal keeps its brackets
    int port = 0;        // the explicit port, 0 when none was given
    // Path and query as libcurl gives them: in UTF-8 (a GB18030 URL is read as UTF-8 first),
    // percent escapes left as written.
    std::string path;   // "/" at least
    std::string query;  // without the "?", empty when none
};

// The parts of a URL (scheme optional: "www.x.com/a" reads as http); nothing when libcurl's
// parser refuses the text (a control byte, a blank before it, an invalid port, a host with a
// byte no host has, more than kMaxUrlBytes), the host has no valid form (an empty label, a
// name libidn2 refuses, such as a broken "xn--" label or percent-encoded bytes that are not
// UTF-8), or a backslash in the userinfo makes the host depend on the parser.
std::optional<ParsedUrl> ParseUrl(std::string_view url);

// The host of a URL in its one form, empty when the URL is refused. This is the program's only
// answer to "which host does this link come from".
std::string UrlHost(std::string_view url);

// A bare host (a keep-list entry, the name in a "domain:" line) in the same form; empty when
// the text is not exactly a host (a port, a path, userinfo, a wildcard, a percent sign or a
// blank makes it refused). An IPv6 literal is taken in its brackets.
std::string CanonicalHost(std::string_view host);

// True when the canonical host is an IP address (IPv4, or IPv6 in brackets).
bool IsIpAddress(std::string_view host);

// The registrable domain (eTLD+1) of a canonical host: "sub.example.com.cn" ->
// "example.com.cn". An IP address or a host under no known suffix is its own domain.
std::string RegistrableDomain(std::string_view host);

// True when the canonical host is itself a public suffix ("com", "com.cn", "blogspot.com").
bool IsPublicSuffix(std::string_view host);

// True when `host` is `domain` or one of its subdomains (both canonical).
bool HostUnderDomain(std::string_view host, std::string_view domain);

}  // namespace brevink
