// A blocklist file as people share disavow lists: "domain:" lines with or without a blank, URL
// lines, comments, blank lines, a byte-order mark, CR LF, UTF-8 or GB18030.
#include "formats/blocklist_file.h"

#include <gtest/gtest.h>

#include "web/codepage.h"
#include "web/url_model.h"

namespace brevink {
namespace {

using Names = std::vector<std::string>;

// Copies the code units of a u8 literal into a std::string byte for byte, so a UTF-8 line can be
// joined with the GB18030 bytes that Gb18030 returns into one mixed file.
std::string Utf8(std::u8string_view utf8) {
    return std::string(utf8.begin(), utf8.end());
}

TEST(BlocklistFileTest, EveryWayOfListingANameGivesItsOneForm) {
    // The expected name is whatever CanonicalHost gives for the internal (GB18030) form, so the
    // UTF-8 "domain:" line and the GB18030 URL line must both reduce to that same host.
    const std::string chinese = CanonicalHost(Gb18030(u8"中文.example"));
    const struct {
        const char* name;
        std::string bytes;
        Names names;
        // Defaults to zero, so only the row that expects rejected lines has to set it.
        size_t unreadable = 0;
    } cases[] = {
        {.name = "domain lines with and without a blank",
         .bytes = "domain:a.example\ndomain: B.Example\nDOMAIN:  c.example  \n",
         .names = {"a.example", "b.example", "c.example"}},
        {.name = "URL lines give their host",
         .bytes = "http://www.spam.example/page?x=1\nhttps://Spam2.example:8443/\n",
         .names = {"spam2.example", "www.spam.example"}},
        {.name = "comments, blank lines, BOM and CR LF",
         .bytes = "\xEF\xBB\xBF# shared list\r\n\r\n  # indented\r\ndomain:a.example\r\n",
         .names = {"a.example"}},
        {.name = "a name listed twice, as domain and as host, is one name",
         .bytes = "domain:a.example\na.example\nhttp://a.example/x\n",
         .names = {"a.example"}},
        {.name = "UTF-8 and GB18030 lines",
         .bytes = Utf8(u8"domain:中文.example\n") + Gb18030(u8"http://中文.example/页\n"),
         .names = {chinese}},
        {.name = "what names nothing is unreadable",
         .bytes = "domain:com\ndomain:*.x.example\nnot a host\ndomain:\n",
         .names = {},
         .unreadable = 4},
    };
    for (const auto& row : cases) {
        const BlocklistImport read = ReadBlocklist(row.bytes);
        EXPECT_EQ(read.names, row.names) << row.name;
        EXPECT_EQ(read.report.unreadable, row.unreadable) << row.name;
        // Even the row with four unreadable lines must not fail the whole read; bad lines are only
        // counted.
        EXPECT_FALSE(read.report.failed) << row.name;
    }
}

}  // namespace
}  // namespace brevink
