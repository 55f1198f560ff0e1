#include "web/url_model.h"

#include <curl/curl.h>
#include <idn2.h>
#include <arpa/inet.h>
#include <libpsl.h>

#include <algorithm>
#include <memory>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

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

bool IsIpLiteral(const std::string& host) {
    unsigned char address[sizeof(in6_addr)];
    return host.starts_with('[') || inet_pton(AF_INET, host.c_str(), address) == 1;
}

std::string Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string value(text);
    curl_free(text);
    return value;
}

// A host as libcurl gave it (UTF-8) in its one form; empty when it has none.
std::string FoldHost(std::string host) {
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    if (host.empty() || host.front() == '.' || host.back() == '.') {
        return {};
    }
    if (IsAscii(host)) {
        return AsciiLower(host);
    }
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(host.c_str(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) !=
        IDN2_OK) {
        return {};
    }
    std::string folded = AsciiLower(ascii);
    idn2_free(ascii);
    // IDNA maps some characters to ASCII that no host holds ("／" to "/", "﹚" to ")") and some
    // to nothing (a soft hyphen: "kept.com.<U+00AD>" comes out "kept.com.", whose dot must go
    // as any other trailing dot).
    if (folded.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") != std::string::npos) {
        return {};
    }
    return FoldHost(std::move(folded));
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
    std::string text = IsAscii(url) ? std::string(url) : GbkToUtf8(url);
    if (text.empty() || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    CURLU* handle = ThreadUrlHandle();
    if (handle == nullptr ||
        curl_url_set(handle, CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    ParsedUrl parts;
    parts.host = FoldHost(Part(handle, CURLUPART_HOST));
    if (parts.host.empty()) {
        return std::nullopt;
    }
    parts.scheme = AsciiLower(Part(handle, CURLUPART_SCHEME));
    const std::string port = Part(handle, CURLUPART_PORT);
    parts.port = port.empty() ? 0 : std::stoi(port);
    parts.path = Part(handle, CURLUPART_PATH);
    if (parts.path.empty()) {
        parts.path = "/";
    }
    parts.query = Part(handle, CURLUPART_QUERY);
    return parts;
}

std::string UrlHost(std::string_view url) {
    std::optional<ParsedUrl> parts = ParseUrl(url);
    return parts ? std::move(parts->host) : std::string();
}

std::string CanonicalHost(std::string_view host) {
    if (host.empty() || host.find_first_of("/\\?#@:[]* \t\r\n%") != std::string_view::npos) {
        return {};
    }
    return UrlHost("http://" + std::string(host) + "/");
}

std::string RegistrableDomain(std::string_view host) {
    const std::string name(host);
    if (IsIpLiteral(name)) {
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
