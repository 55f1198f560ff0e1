#include "web/url_model.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <idn2.h>
#include <libpsl.h>

#include <algorithm>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

// One parser handle per thread, cleared before each use: a URL set on a handle that holds one
// would be resolved against it as a relative reference.
CURLU* ThreadUrlHandle() {
    struct Handle {
        CURLU* url = curl_url();
        ~Handle() { curl_url_cleanup(url); }
    };
    thread_local Handle handle;
    if (handle.url != nullptr) {
        curl_url_set(handle.url, CURLUPART_URL, nullptr, 0);
    }
    return handle.url;
}

// A part of the URL on `url` as libcurl gives it (UTF-8, percent-decoding of the host done by
// libcurl); empty when it has none.
std::string Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string value(text);
    curl_free(text);
    return value;
}

bool Contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

// libcurl takes a backslash in the userinfo as a plain byte ("http://a.com\@b.com/" is b.com)
// where browsers read it as the end of the host (a.com): a URL that two parsers read as two
// hosts has no host we can stand by.
bool AmbiguousUserinfo(CURLU* url) {
    return Contains(Part(url, CURLUPART_USER), '\\') ||
           Contains(Part(url, CURLUPART_PASSWORD), '\\');
}

// The URL (internal code page) set on the thread's handle; nullptr when libcurl refuses it.
CURLU* SetUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlBytes || Contains(url, '\0')) {
        return nullptr;
    }
    thread_local std::string text;
    if (IsAscii(url)) {
        text.assign(url);
    } else {
        text = Gb18030ToUtf8(url);  // empty when the text is not valid GB18030
        if (text.empty()) {
            return nullptr;
        }
    }
    CURLU* handle = ThreadUrlHandle();
    if (handle == nullptr || curl_url_set(handle, CURLUPART_URL, text.c_str(),
                                          CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME |
                                              CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return nullptr;
    }
    if (Contains(text, '\\') && AmbiguousUserinfo(handle)) {
        return nullptr;
    }
    return handle;
}

// An ASCII name through libidn2 (which checks "xn--" labels decode to a valid name), a
// Unicode one to its A-labels; empty when libidn2 refuses it.
std::string IdnaHost(const std::string& host) {
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(host.c_str(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) != IDN2_OK) {
        return {};
    }
    std::string folded = AsciiLower(ascii);
    idn2_free(ascii);
    return folded;
}

// Letters, digits, "-", "_" and dots only: what a name of the DNS holds. libcurl lets some
// other bytes through (a "%" that starts no escape, "|", "~"); no host has them.
bool HostBytes(std::string_view host) {
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
}

std::string NumericHostAgain(const std::string& name);

// A host as libcurl gave it (UTF-8) in its one form; empty when it has none: a name libidn2
// refuses (invalid UTF-8 such as percent-encoded GBK bytes, a broken "xn--" label), a byte no
// host name has, or an empty label ("a..b", ".a", also one that libidn2's mapping makes: "a\u3002"
// is "a.").
std::string FoldHost(std::string_view host) {
    if (host.starts_with('[')) {
        return AsciiLower(host);  // an IPv6 literal, already compressed by libcurl
    }
    std::string folded;
    bool changed = false;  // by libidn2 or a trailing dot taken off: libcurl has not read it so
    if (!IsAscii(host)) {
        folded = IdnaHost(std::string(host));
        changed = true;
    } else {
        folded.assign(host);  // ASCII: no multi-byte character to step over (AsciiLower does)
        for (char& c : folded) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (folded.starts_with("xn--") || folded.find(".xn--") != std::string::npos) {
            folded = IdnaHost(folded);
        }
    }
    if (folded.ends_with('.')) {
        folded.pop_back();
        changed = true;
    }
    if (folded.empty() || folded.front() == '.' || folded.back() == '.' ||
        folded.find("..") != std::string::npos || !HostBytes(folded)) {
        return {};
    }
    const size_t lastLabel = folded.rfind('.') + 1;  // 0 when there is one label
    if (changed && folded[lastLabel] >= '0' && folded[lastLabel] <= '9') {
        return NumericHostAgain(folded);
    }
    return folded;
}

// A name that may be an IPv4 address in one of the forms libcurl reads ("0x7f.1", "1.2.3") but
// that it has not read as one ("0x7f.1.", a full-width "１.２.３"): read again by libcurl, on a
// handle of its own (the thread's handle still holds the URL being read).
std::string NumericHostAgain(const std::string& name) {
    CURLU* url = curl_url();
    std::string host;
    if (url != nullptr &&
        curl_url_set(url, CURLUPART_URL, ("http://" + name + "/").c_str(), 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_HOST, &text, 0) == CURLUE_OK && text != nullptr) {
            host = FoldHost(text);  // no trailing dot and ASCII now: not read again
            curl_free(text);
        }
    }
    curl_url_cleanup(url);
    return host;
}

// The host on `url` in its one form (FoldHost), read without a copy of libcurl's text.
std::string HostOn(CURLU* url) {
    char* host = nullptr;
    if (curl_url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
        return {};
    }
    std::string folded = FoldHost(host);
    curl_free(host);
    return folded;
}

const psl_ctx_t* SuffixList() {
    // The system's list (the publicsuffix package) when it loads, else the library's own.
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return list;
}

}  // namespace

std::optional<ParsedUrl> ParseUrl(std::string_view url) {
    CURLU* handle = SetUrl(url);
    if (handle == nullptr) {
        return std::nullopt;
    }
    ParsedUrl parts;
    parts.host = HostOn(handle);
    if (parts.host.empty()) {
        return std::nullopt;
    }
    parts.scheme = AsciiLower(Part(handle, CURLUPART_SCHEME));
    const std::string port = Part(handle, CURLUPART_PORT);  // digits only, at most 65535
    parts.port = port.empty() ? 0 : std::stoi(port);
    parts.path = Part(handle, CURLUPART_PATH);
    if (parts.path.empty()) {
        parts.path = "/";
    }
    parts.query = Part(handle, CURLUPART_QUERY);
    return parts;
}

std::string UrlHost(std::string_view url) {
    CURLU* handle = SetUrl(url);
    return handle != nullptr ? HostOn(handle) : std::string();
}

std::string CanonicalHost(std::string_view host) {
    // An IPv6 literal is one bracketed name; anything else with a byte of another URL part in
    // it is not a bare host.
    const bool ipv6 = host.starts_with('[') && host.ends_with(']') &&
                      host.find_first_of("[]", 1) == host.size() - 1;
    const std::string_view notInHost = ipv6 ? "/\\?#@* \t\r\n" : "/\\?#@:[]* \t\r\n%";
    if (host.empty() || host.find_first_of(notInHost) != std::string_view::npos) {
        return {};
    }
    return UrlHost("http://" + std::string(host) + "/");
}

bool IsIpAddress(std::string_view host) {
    if (host.starts_with('[')) {
        return true;
    }
    const std::string name(host);
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, name.c_str(), address) == 1;
}

std::string RegistrableDomain(std::string_view host) {
    const std::string name(host);
    if (IsIpAddress(name)) {
        return name;
    }
    const char* domain = psl_registrable_domain(SuffixList(), name.c_str());
    return domain != nullptr ? std::string(domain) : name;
}

bool IsPublicSuffix(std::string_view host) {
    const std::string name(host);
    return psl_is_public_suffix2(SuffixList(), name.c_str(), PSL_TYPE_ANY) != 0;
}

bool HostUnderDomain(std::string_view host, std::string_view domain) {
    if (domain.empty() || !host.ends_with(domain)) {
        return false;
    }
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

}  // namespace brevink
