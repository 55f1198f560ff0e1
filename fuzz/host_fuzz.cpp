// The host of a URL, differential against libcurl's parser used directly, and the keep-list's
// decision against a brute-force reading of its rules. The first byte chooses how the URL is
// made: the rest as bytes, or pieces joined (scheme, userinfo, host labels among them Chinese
// characters, "xn--" labels, percent escapes and IP literals, port, path, query, fragment,
// backslashes and "@"). The keep-list is made of a few labels so that its entries and the host
// asked about often meet.
#include <curl/curl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <idn2.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "table/keep_rules.h"
#include "web/codepage.h"
#include "web/url_model.h"

namespace {

using namespace brevink;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

bool Under(std::string_view host, std::string_view domain) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

std::string Pick(FuzzedDataProvider& data, const std::vector<std::string>& choices) {
    return choices[data.ConsumeIntegralInRange<size_t>(0, choices.size() - 1)];
}

std::string MadeUrl(FuzzedDataProvider& data) {
    static const std::vector<std::string> schemes = {"",       "http://",  "HTTPS://", "ftp://",
                                                     "http:/", "http:///", "//",       "x:"};
    static const std::vector<std::string> labels = {"kept",
                                                    "KEPT",
                                                    "com",
                                                    "evil",
                                                    "xn--fsqu00a",
                                                    "XN--zz",
                                                    "a-b",
                                                    "",
                                                    "%6B",
                                                    "%2E",
                                                    "%E4%BE%8B",
                                                    "%C0%FD",
                                                    "127",
                                                    "0x7f",
                                                    "1",
                                                    "_",
                                                    Gb18030(u8"例子"),
                                                    Gb18030(u8"中国"),
                                                    Gb18030(u8"ＫＥ"),
                                                    Gb18030(u8"。"),
                                                    "a b",
                                                    "\t",
                                                    "%00",
                                                    "\\",
                                                    "[::1]",
                                                    "[FE80::1%25x]",
                                                    "[::1",
                                                    "cn"};
    static const std::vector<std::string> tails = {
        "",   "/",   "/p?q=1",  "?x=1",    "#f",   "/a b",
        "\\", "/\\", "?@e.com", "#@e.com", "/%00", Gb18030(u8"/页")};
    std::string url = Pick(data, schemes);
    if (data.ConsumeBool()) {
        url += data.ConsumeBool() ? Pick(data, labels) + ":" + Pick(data, labels) + "@"
                                  : data.ConsumeRandomLengthString(12) + "@";
    }
    const int count = data.ConsumeIntegralInRange(1, 5);
    for (int i = 0; i < count; ++i) {
        url += (i > 0 ? "." : "") + Pick(data, labels);
    }
    if (data.ConsumeBool()) {
        url += ".";
    }
    if (data.ConsumeBool()) {
        url += ":" + std::to_string(data.ConsumeIntegralInRange(-1, 70000));
    }
    url += Pick(data, tails);
    return url + data.ConsumeRandomLengthString(16);
}

// libcurl's host folded to the one form: IPv6 lower case; otherwise ASCII lower case, through
// libidn2 when not ASCII or holding an A-label, one trailing dot off and no empty label. Empty
// when the host has no valid form.
std::string CurlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string value(text);
    curl_free(text);
    return value;
}

std::string ReferenceFold(const std::string& host) {
    if (host.starts_with('[')) {
        return Lower(host);
    }
    std::string folded = Lower(host);
    bool changed = !IsAscii(host);
    // An ASCII name is taken as it is unless a label is an A-label (starts with "xn--").
    if (!IsAscii(host) || ("." + folded).find(".xn--") != std::string::npos) {
        char* ascii = nullptr;
        if (idn2_to_ascii_8z(host.c_str(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT) !=
            IDN2_OK) {
            return {};
        }
        folded = Lower(ascii);
        idn2_free(ascii);
    }
    if (!folded.empty() && folded.back() == '.') {
        folded.pop_back();
        changed = true;
    }
    if (folded.empty() || folded.front() == '.' || folded.back() == '.' ||
        folded.find("..") != std::string::npos ||
        folded.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") != std::string::npos) {
        return {};
    }
    // What libcurl did not see (a trailing dot, a mapped name) is read by it again when the
    // last label starts with a digit: it may be an IPv4 address.
    const char lastStart = folded[folded.rfind('.') + 1];
    if (changed && lastStart >= '0' && lastStart <= '9') {
        CURLU* again = curl_url();
        std::string reread;
        if (curl_url_set(again, CURLUPART_URL, ("http://" + folded + "/").c_str(), 0) ==
            CURLUE_OK) {
            reread = ReferenceFold(CurlPart(again, CURLUPART_HOST));
        }
        curl_url_cleanup(again);
        return reread;
    }
    return folded;
}

// UrlHost against libcurl on the same text; returns the host.
std::string CheckHost(const std::string& url) {
    const std::string host = UrlHost(url);
    const std::optional<ParsedUrl> parts = ParseUrl(url);
    Check(parts.has_value() != host.empty());
    Check(!parts || parts->host == host);

    // The one form: ASCII, no upper case, no blank or control byte, no empty label, and a bare
    // host that reads as itself.
    Check(IsAscii(host));
    Check(Lower(host) == host);
    Check(host.find_first_of(" \t\r\n/?#@\\") == std::string::npos);
    Check(host.empty() ||
          (!host.ends_with('.') && !host.starts_with('.') && host.find("..") == std::string::npos));
    if (!host.empty() && CanonicalHost(host) != host) {
        std::fprintf(stderr, "url [%s] UrlHost [%s] CanonicalHost of it [%s]\n", url.c_str(),
                     host.c_str(), CanonicalHost(host).c_str());
    }
    Check(host.empty() || CanonicalHost(host) == host);
    Check(host.empty() || Under(host, RegistrableDomain(host)));

    const std::string text = IsAscii(url) ? url : Gb18030ToUtf8(url);
    if (url.find('\0') != std::string::npos || url.size() > kMaxUrlBytes || text.empty()) {
        Check(host.empty());
        return host;
    }
    CURLU* handle = curl_url();
    const bool accepted = curl_url_set(handle, CURLUPART_URL, text.c_str(),
                                       CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME |
                                           CURLU_ALLOW_SPACE) == CURLUE_OK;
    if (!accepted) {
        Check(host.empty());  // never a host where the parser finds none
    } else {
        const bool backslash = CurlPart(handle, CURLUPART_USER).find('\\') != std::string::npos ||
                               CurlPart(handle, CURLUPART_PASSWORD).find('\\') != std::string::npos;
        const std::string expected =
            backslash ? std::string() : ReferenceFold(CurlPart(handle, CURLUPART_HOST));
        if (host != expected) {
            std::fprintf(stderr, "url [%s] libcurl host [%s] UrlHost [%s] expected [%s]\n",
                         text.c_str(), CurlPart(handle, CURLUPART_HOST).c_str(), host.c_str(),
                         expected.c_str());
        }
        Check(host == expected);
    }
    curl_url_cleanup(handle);
    return host;
}

std::string MadeHost(FuzzedDataProvider& data) {
    static const std::vector<std::string> labels = {"a", "b", "kept", "com", "cn", "xn--fsqu00a"};
    std::string host = Pick(data, labels);
    for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        host = Pick(data, labels) + "." + host;
    }
    return host;
}

void CheckKeepRules(FuzzedDataProvider& data, const std::string& url, const std::string& urlHost) {
    KeepRules rules;
    for (int i = data.ConsumeIntegralInRange(0, 6); i > 0; --i) {
        (data.ConsumeBool() ? rules.hosts : rules.domains).insert(MadeHost(data));
    }
    if (!urlHost.empty() && data.ConsumeBool()) {
        (data.ConsumeBool() ? rules.hosts : rules.domains).insert(urlHost);
    }
    const KeptUnderIndex index(rules);
    std::vector<std::string> asked = {MadeHost(data), MadeHost(data), urlHost};
    for (const std::string& host : asked) {
        const bool keeps =
            !host.empty() &&
            (rules.hosts.contains(host) ||
             std::any_of(rules.domains.begin(), rules.domains.end(),
                         [&](const std::string& domain) { return Under(host, domain); }));
        Check(rules.KeepsHost(host) == keeps);
        bool under = keeps;
        for (const auto* entries : {&rules.hosts, &rules.domains}) {
            for (const std::string& kept : *entries) {
                under = under || (!host.empty() && Under(kept, host));
            }
        }
        Check(rules.KeepsSomethingUnder(host) == under);
        Check(index.KeepsSomethingUnder(host) == under);
    }
    const std::vector<std::string> urls = {url};
    const DisavowChoice choice = ChooseDisavowable(urls, rules);
    Check(choice.unparsed == (urlHost.empty() ? 1u : 0u));
    Check(choice.kept == (!urlHost.empty() && rules.KeepsHost(urlHost) ? 1u : 0u));
    Check(choice.urls.size() == 1 - choice.unparsed - choice.kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const bool raw = data.ConsumeBool();
    const std::string url = raw ? data.ConsumeRandomLengthString(4096) : MadeUrl(data);
    const std::string host = CheckHost(url);
    CheckKeepRules(data, url, host);
    return 0;
}
