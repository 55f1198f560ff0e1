// The keep-list as a file: written a host a line, read back from lists of hosts, domain: lines
// and URLs in the encodings users' files come in.
#include "formats/keep_list_file.h"

#include <gtest/gtest.h>

#include <set>

#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using Names = std::set<std::string>;

// Copies the UTF-8 code units into a std::string byte for byte, so u8 literals can be joined with
// plain byte strings when building file contents.
std::string Utf8(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

// Builds a UTF-16 little-endian file: the FF FE mark, then each code unit low byte first, so 'b'
// (0x0062) becomes 0x62, 0x00.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Each host goes out followed by "\n", and the pair's second member does not appear; the GB18030
// host is expected back as UTF-8, so writing converts from the stored encoding.
TEST(KeepListFile, HostsGoOutOneALine) {
    const std::string chinese = Gb18030(u8"中文.example");
    EXPECT_EQ(HostListFile({{"a.example", "t"}, {chinese, "t"}}),
              "a.example\n" + Gb18030ToUtf8(chinese) + "\n");
}

TEST(KeepListFile, HostsDomainsAndUrlsComeBackInTheirOneForm) {
    const struct {
        const char* name;
        std::string bytes;
        Names hosts;
        Names domains;
        std::vector<size_t> unreadable;
        FileEncoding encoding = FileEncoding::Utf8;
    } cases[] = {
        {"hosts and urls",
         "\xEF\xBB\xBF# kept\r\n A.Example \r\nhttp://WWW.b.example:8080/path\r\n" +
             Utf8(u8"中文.example") + "\r\n\r\nhttp://\r\nhas space.example\r\nkept.com.\r\n" +
             "http://evil.com:80@kept2.com/h\r\nkept3.com?x=1\r\nhttp://user@kept4.com/\r\n",
         {"a.example", "www.b.example", "xn--fiq228c.example", "kept.com", "kept2.com", "kept3.com",
          "kept4.com"},
         {},
         {6, 7}},
        {"domain lines",
         "domain:c.example\nDOMAIN: Sub.D.example \ndomain:com\ndomain:x.com:8080\n"
         "domain:*.x.com\ndomain:https://x/\ndomain:co.uk\n" +
             Utf8(u8"domain:中文.example\n"),
         {},
         {"c.example", "sub.d.example", "xn--fiq228c.example"},
         {3, 4, 5, 6, 7}},
        {"bare words need a dot",
         "localhost\nnot a host\nhttp://localhost/\n",
         {"localhost"},
         {},
         {1, 2}},
        {"utf-16 with a mark",
         Utf16Le(u"domain:中文.example\r\nb.example\r\n"),
         {"b.example"},
         {"xn--fiq228c.example"},
         {},
         FileEncoding::Utf16Le},
        {"gb18030",
         Gb18030(u8"中文.example\n"),
         {"xn--fiq228c.example"},
         {},
         {},
         FileEncoding::Gb18030},
        {"a line too long",
         "a.example\n" + std::string(kMaxLineBytes + 1, 'x') + ".example\n",
         {"a.example"},
         {},
         {2}},
    };
    // Every line falls into exactly one of passed, read or unreadable, so the three must sum to
    // report.lines.
    for (const auto& c : cases) {
        const KeepListImport read = ReadKeepList(c.bytes);
        EXPECT_EQ(Names(read.rules.hosts.begin(), read.rules.hosts.end()), c.hosts) << c.name;
        EXPECT_EQ(Names(read.rules.domains.begin(), read.rules.domains.end()), c.domains) << c.name;
        EXPECT_EQ(read.report.firstUnreadable, c.unreadable) << c.name;
        EXPECT_EQ(read.report.unreadable, c.unreadable.size()) << c.name;
        EXPECT_EQ(read.report.lines, read.report.passed + read.report.read + read.report.unreadable)
            << c.name;
        EXPECT_EQ(read.report.encoding, c.encoding) << c.name;
    }
}

TEST(KeepListFile, WhatItReadsKeepsTheRowsThatItNames) {
    const KeepListImport read = ReadKeepList(Utf8(u8"kept.com\ndomain:中文.example\n"));
    for (const char* url : {"http://kept.com?x=1", "http://kept.com#f", "http://kept.com./f",
                            "http://user@kept.com/g", "http://evil.com:80@kept.com/h",
                            "http://www.xn--fiq228c.example/", "http://中文.example/",
                            // IDNA maps a soft hyphen to nothing: the dot before it trails.
                            "http://kept.com.\u00AD/x"}) {
        // The URLs are converted to GB18030 before UrlHost reads them; their ASCII bytes are
        // unchanged.
        EXPECT_TRUE(read.rules.KeepsHost(UrlHost(Gb18030(std::string_view(url))))) << url;
    }
    for (const char* url :
         {"http://kept.com:80@evil.com/i", "http://sub.kept.com/", "http://notkept.com/"}) {
        // In the first URL the text before '@' is a user part, so the host is evil.com;
        // sub.kept.com is not covered by the host rule kept.com.
        EXPECT_FALSE(read.rules.KeepsHost(UrlHost(url))) << url;
    }
    // IDNA maps these to ASCII that no host may hold: no host at all, never "evil.com/kept.com".
    for (const char* url : {"http://evil.com\uFF0Fkept.com/", "http://w\uFE5A.kept.com/"}) {
        // An empty host matches no rule, so these URLs are kept by nothing.
        EXPECT_EQ(UrlHost(Gb18030(std::string_view(url))), "") << url;
    }
}

}  // namespace
}  // namespace brevink
