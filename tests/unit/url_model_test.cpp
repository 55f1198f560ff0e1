// The URL model: the one host of a URL (libcurl's parser, folded to one form), bare hosts,
// registrable domains. Non-ASCII texts are given in the internal code page, as the program holds
// them.
#include <gtest/gtest.h>

#include <string>

#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

struct HostCase {
    std::string url;     // internal code page
    std::string host;    // "" when the URL is refused
    std::string domain;  // registrable domain of the host ("" when refused)
};

class UrlHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(UrlHostTest, GivesTheOneHostAndItsDomain) {
    const HostCase& c = GetParam();
    const std::string host = UrlHost(c.url);
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(ParseUrl(c.url).has_value(), !c.host.empty()) << c.url;
    if (!host.empty()) {
        EXPECT_EQ(RegistrableDomain(host), c.domain) << c.url;
        // The host is already in its one form.
        EXPECT_EQ(CanonicalHost(host), host) << c.url;
    }
}

// Where a hand-written cut went wrong, and the forms around them.
INSTANTIATE_TEST_SUITE_P(
    Forms, UrlHostTest,
    ::testing::Values(
        HostCase{"http://kept.com/a", "kept.com", "kept.com"},
        HostCase{"WWW.Example.COM", "www.example.com", "example.com"},
        HostCase{"HTTP://Www.Example.com:8080/path/x?q=1", "www.example.com", "example.com"},
        HostCase{"https://Sub.Example.com/a?b=c", "sub.example.com", "example.com"},
        HostCase{"www.a.com/path/x.html", "www.a.com", "a.com"},
        HostCase{"ftp://kept.com/f", "kept.com", "kept.com"},
        // The host ends at "?" and "#" too, not only at "/" and ":".
        HostCase{"http://kept.com?x=1", "kept.com", "kept.com"},
        HostCase{"http://kept.com#frag", "kept.com", "kept.com"},
        HostCase{"http://kept.com?@evil.com/", "kept.com", "kept.com"},
        HostCase{"http://kept.com#@evil.com/", "kept.com", "kept.com"},
        // Trailing dot: the same host.
        HostCase{"http://kept.com./f", "kept.com", "kept.com"},
        HostCase{"http://KEPT.COM.:80/", "kept.com", "kept.com"},
        // Userinfo is not the host; the host follows the last "@".
        HostCase{"http://user@kept.com/g", "kept.com", "kept.com"},
        HostCase{"http://user:pw@kept.com/g", "kept.com", "kept.com"},
        HostCase{"http://evil.com:80@kept.com/h", "kept.com", "kept.com"},
        HostCase{"http://kept.com:80@evil.com/i", "evil.com", "evil.com"},
        HostCase{"kept.com:80@evil.com/i", "evil.com", "evil.com"},
        HostCase{"http://KEPT.com%2F@evil.com/", "evil.com", "evil.com"},
        // A backslash: libcurl reads "evil.com", browsers "kept.com"; no host is claimed.
        HostCase{"http://kept.com\\@evil.com/", "", ""},
        // Ports.
        HostCase{"http://kept.com:/", "kept.com", "kept.com"},
        HostCase{"http://kept.com:99999/", "", ""}, HostCase{"http://kept.com:80:80/", "", ""},
        // IP literals: IPv4 as libcurl writes it, IPv6 in brackets, compressed, lower case,
        // without a zone.
        HostCase{"http://127.0.1.5:8080/page", "127.0.1.5", "127.0.1.5"},
        HostCase{"127.0.1.5:8080/page", "127.0.1.5", "127.0.1.5"},
        HostCase{"http://0x7f.1/", "127.0.0.1", "127.0.0.1"},
        HostCase{"http://[::1]:80/x", "[::1]", "[::1]"},
        HostCase{"http://[0:0:0::1]/", "[::1]", "[::1]"},
        HostCase{"http://[FE80::1%25eth0]/", "[fe80::1]", "[fe80::1]"},
        HostCase{"http://[::FFFF:1.2.3.4]/", "[::ffff:1.2.3.4]", "[::ffff:1.2.3.4]"},
        HostCase{"http://[::1/", "", ""}, HostCase{"http://%5B::1%5D/", "", ""},
        // Internationalised names: raw (GB18030 here), as A-labels, percent-encoded UTF-8 all
        // give the A-label; percent-encoded GBK bytes and broken A-labels are refused.
        HostCase{Gb18030(u8"http://例子.COM/页面"), "xn--fsqu00a.com", "xn--fsqu00a.com"},
        HostCase{"http://XN--FSQU00A.com/", "xn--fsqu00a.com", "xn--fsqu00a.com"},
        HostCase{"http://%E4%BE%8B%E5%AD%90.com/", "xn--fsqu00a.com", "xn--fsqu00a.com"},
        HostCase{Gb18030(u8"http://www.例子.中国/"), "www.xn--fsqu00a.xn--fiqs8s",
                 "xn--fsqu00a.xn--fiqs8s"},
        HostCase{Gb18030(u8"http://ＫＥＰＴ。com/"), "kept.com", "kept.com"},
        HostCase{"http://%C0%FD%D7%D3.com/", "", ""}, HostCase{"http://xn--zz.com/", "", ""},
        HostCase{"http://a.xn--kept.com/", "", ""},
        // Percent-encoded ASCII in the host is decoded by the parser.
        HostCase{"http://%6Bept.com/", "kept.com", "kept.com"},
        HostCase{"http://ex%2Eample.com/", "ex.ample.com", "ample.com"},
        HostCase{"http://a%2Fb.com/", "", ""}, HostCase{"http://a%00b.com/", "", ""},
        HostCase{"http://a%20b.com/", "", ""},
        // Registrable domains under multi-label suffixes.
        HostCase{"http://sub.example.com.cn/", "sub.example.com.cn", "example.com.cn"},
        HostCase{"http://a.b.blogspot.com/", "a.b.blogspot.com", "b.blogspot.com"},
        HostCase{"http://a.b.example.blogspot.com/", "a.b.example.blogspot.com",
                 "example.blogspot.com"},
        HostCase{"http://WWW.Example.COM.CN.:8080/", "www.example.com.cn", "example.com.cn"},
        HostCase{"http://WWW.XN--FSQU00A.COM.:81/", "www.xn--fsqu00a.com", "xn--fsqu00a.com"},
        // A public suffix as the host is its own domain.
        HostCase{"http://com.cn/", "com.cn", "com.cn"},
        // A name without a dot is a host (the parser says so); a suffix is its own domain.
        HostCase{"http://localhost/x", "localhost", "localhost"},
        // Empty labels, empty, blank and control bytes, no host at all.
        HostCase{"http://a..b/", "", ""}, HostCase{"https://.", "", ""},
        HostCase{"http://kept.com../", "", ""}, HostCase{"http://.kept.com/", "", ""},
        HostCase{"", "", ""}, HostCase{" ", "", ""}, HostCase{"http://", "", ""},
        HostCase{"http:/", "", ""}, HostCase{" http://kept.com/", "", ""},
        HostCase{"http://kept.com\t/", "", ""}, HostCase{"http://kept.com/\x01", "", ""},
        HostCase{"http://kept.com/\nhttp://evil.com/", "", ""},
        HostCase{std::string("http://kept.com\0.evil.com/", 26), "", ""},
        HostCase{Gb18030(u8"http://例子.com") + std::string("\0x", 2), "", ""},
        HostCase{"http://a b.com/", "", ""}, HostCase{"/x.html", "", ""},
        HostCase{"file:///etc/passwd", "", ""}, HostCase{"javascript:alert(1)", "", ""},
        // Blanks in the path or query are the link's own.
        HostCase{"http://127.0.1.5:8080/page/9000009?q=a b", "127.0.1.5", "127.0.1.5"},
        HostCase{Gb18030(u8"http://127.0.1.5/page/中文.html"), "127.0.1.5", "127.0.1.5"},
        // Found by fuzzing: a "%" that starts no escape passes libcurl but is no host byte;
        // a trailing dot or a full-width form hid an IPv4 address from libcurl, which reads it
        // once it is gone; a full stop that libidn2 maps makes an empty label.
        HostCase{"http://om%m/h", "", ""}, HostCase{"http://a|b.com/", "", ""},
        HostCase{"http://a~b.com/", "", ""}, HostCase{"http://0x7f./", "0.0.0.127", "0.0.0.127"},
        HostCase{"http://1.2.3./", "1.2.0.3", "1.2.0.3"},
        HostCase{Gb18030(u8"http://１２７。０。０。１/"), "127.0.0.1", "127.0.0.1"},
        HostCase{Gb18030(u8"http://kept。com。/"), "kept.com", "kept.com"},
        HostCase{Gb18030(u8"http://例子。。com/"), "", ""},
        HostCase{Gb18030(u8"http://例子。/"), "xn--fsqu00a", "xn--fsqu00a"},
        // Bytes that are not GB18030 make no text.
        HostCase{"http://kept.com/\x81", "", ""}));

TEST(UrlHost, OverLongTextIsRefusedAndTheLongestTakenIsRead) {
    const std::string head = "http://kept.com/";
    EXPECT_EQ(UrlHost(head + std::string(kMaxUrlBytes - head.size(), 'a')), "kept.com");
    EXPECT_EQ(UrlHost(head + std::string(kMaxUrlBytes - head.size() + 1, 'a')), "");
}

TEST(UrlHost, AHandleOfTheThreadDoesNotCarryOneUrlIntoTheNext) {
    EXPECT_EQ(UrlHost("http://kept.com/a/b"), "kept.com");
    EXPECT_EQ(UrlHost("../c"), "");
    EXPECT_EQ(UrlHost("?x=1"), "");
}

struct BareCase {
    std::string text;
    std::string host;  // "" when the text is not exactly a host
};

class CanonicalHostTest : public ::testing::TestWithParam<BareCase> {};

TEST_P(CanonicalHostTest, TakesOnlyABareHost) {
    EXPECT_EQ(CanonicalHost(GetParam().text), GetParam().host) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CanonicalHostTest,
    ::testing::Values(
        BareCase{"Kept.COM", "kept.com"}, BareCase{"kept.com.", "kept.com"},
        BareCase{Gb18030(u8"例子.com"), "xn--fsqu00a.com"},
        BareCase{"xn--FSQU00A.com", "xn--fsqu00a.com"}, BareCase{"127.0.0.1", "127.0.0.1"},
        BareCase{"[::1]", "[::1]"}, BareCase{"[0::1]", "[::1]"}, BareCase{"kept.com:80", ""},
        BareCase{"kept.com/", ""}, BareCase{"kept.com?x", ""}, BareCase{"kept.com#x", ""},
        BareCase{"u@kept.com", ""}, BareCase{"*.kept.com", ""}, BareCase{"http://kept.com", ""},
        BareCase{"kept .com", ""}, BareCase{" kept.com", ""}, BareCase{"%6Bept.com", ""},
        BareCase{"[::1]:80", ""}, BareCase{"[::1]x]", ""}, BareCase{"::1", ""}, BareCase{"", ""},
        BareCase{"a..b", ""}, BareCase{"xn--zz.com", ""}));

TEST(Domains, PublicSuffixesAndHostsUnderADomain) {
    EXPECT_TRUE(IsPublicSuffix("com"));
    EXPECT_TRUE(IsPublicSuffix("com.cn"));
    EXPECT_TRUE(IsPublicSuffix("blogspot.com"));
    EXPECT_TRUE(IsPublicSuffix("xn--fiqs8s"));
    EXPECT_FALSE(IsPublicSuffix("kept.com"));
    EXPECT_FALSE(IsPublicSuffix("example.com.cn"));

    EXPECT_TRUE(HostUnderDomain("kept.com", "kept.com"));
    EXPECT_TRUE(HostUnderDomain("a.b.kept.com", "kept.com"));
    EXPECT_FALSE(HostUnderDomain("notkept.com", "kept.com"));
    EXPECT_FALSE(HostUnderDomain("kept.com", "a.kept.com"));
    EXPECT_FALSE(HostUnderDomain("kept.com", ""));

    EXPECT_TRUE(IsIpAddress("10.0.0.1"));
    EXPECT_TRUE(IsIpAddress("[::1]"));
    EXPECT_FALSE(IsIpAddress("kept.com"));
    EXPECT_FALSE(IsIpAddress("1.2.3.com"));
}

TEST(ParseUrl, GivesEachPart) {
    const std::optional<ParsedUrl> parts = ParseUrl("HTTPS://U:P@Kept.COM.:8443/a/b?x=1&y=2#f");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->scheme, "https");
    EXPECT_EQ(parts->host, "kept.com");
    EXPECT_EQ(parts->port, 8443);
    EXPECT_EQ(parts->path, "/a/b");
    EXPECT_EQ(parts->query, "x=1&y=2");

    const std::optional<ParsedUrl> bare = ParseUrl("kept.com");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->scheme, "http");
    EXPECT_EQ(bare->port, 0);
    EXPECT_EQ(bare->path, "/");
    EXPECT_EQ(bare->query, "");
}

}  // namespace
}  // namespace brevink
