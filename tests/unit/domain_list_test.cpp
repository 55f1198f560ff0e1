// The blocklist matcher: a host is listed when it or a domain it lies under (up to its
// registrable domain) is a listed name; addresses only as themselves.
#include "table/domain_list.h"

#include <gtest/gtest.h>

#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

TEST(DomainListTest, AHostOrAParentDomainIsListed) {
    const DomainList list({"spam.example", "sub.blogspot.com", "bad.com.cn", "1.2.3.4",
                           "[2001:db8::1]", "host.intranet",
                           CanonicalHost(Gb18030(u8"中文.example"))});
    const struct {
        const char* host;
        bool listed;
    } cases[] = {
        {.host = "spam.example", .listed = true},
        {.host = "www.spam.example", .listed = true},
        {.host = "a.b.c.spam.example", .listed = true},
        {.host = "notspam.example", .listed = false},     // a suffix of the text, not a label
        {.host = "spam.example.org", .listed = false},    // the name inside, not at the end
        {.host = "x.sub.blogspot.com", .listed = true},   // under a private suffix
        {.host = "other.blogspot.com", .listed = false},  // blogspot.com itself is a suffix
        {.host = "www.bad.com.cn", .listed = true},
        {.host = "good.com.cn", .listed = false},
        {.host = "1.2.3.4", .listed = true},
        {.host = "1.2.3.5", .listed = false},
        {.host = "[2001:db8::1]", .listed = true},
        {.host = "a.host.intranet", .listed = true},  // under no known suffix
        {.host = "intranet", .listed = false},
        {.host = "", .listed = false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(list.ListsHostOrParent(row.host), row.listed) << row.host;
        EXPECT_EQ(list.ListsHostOrParent(row.host, RegistrableDomain(row.host)), row.listed)
            << row.host << " with its domain known";
    }
    EXPECT_TRUE(list.ListsHostOrParent(CanonicalHost(Gb18030(u8"www.中文.example"))));
}

TEST(DomainListTest, AnEmptyListListsNothing) {
    const DomainList list;
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.ListsHostOrParent("spam.example"));
}

}  // namespace
}  // namespace brevink
