// What a disavow run refuses before any request, and the message that closes a run.
#include "gui/reject_message_text.h"
#include "gui/app_test_support.h"
#include "web/codepage.h"

namespace brevink {
namespace {

QString Utf8(const std::u8string& text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

TEST(RefuseReject, NoLinksThenNoSessionThenNoSite) {
    struct Case {
        size_t links;
        std::string cookies;
        std::string site;
        RejectRefusal refusal;
        std::u8string message;
    };
    for (const Case& c : {
             Case{0, "", "", RejectRefusal::NoLinks, u8"没有勾选的外链"},
             Case{0, "BDUSS=x;", "a.com", RejectRefusal::NoLinks, u8"没有勾选的外链"},
             Case{1, "", "", RejectRefusal::NotLoggedIn, u8"请先登录"},
             Case{1, "", "a.com", RejectRefusal::NotLoggedIn, u8"请先登录"},
             Case{1, "BDUSS=x;", "", RejectRefusal::NoSite, u8"请先选择网站"},
             Case{1, "BDUSS=x;", "a.com", RejectRefusal::None, u8""},
         }) {
        SCOPED_TRACE(c.links);
        EXPECT_EQ(RefuseReject(c.links, c.cookies, c.site), c.refusal);
        EXPECT_EQ(RefusalText(c.refusal), Utf8(c.message));
    }
}

RejectOutcome Outcome(size_t links, size_t batches, size_t failedLinks, size_t failedBatches) {
    RejectOutcome outcome;
    outcome.links = links;
    outcome.batches = batches;
    outcome.failedLinks = failedLinks;
    outcome.failedBatches = failedBatches;
    return outcome;
}

TEST(RejectMessage, CompletionOnlyWhenEveryBatchSucceeded) {
    EXPECT_EQ(RejectMessageText(Outcome(2500, 3, 0, 0)),
              Utf8(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）"));

    RejectOutcome failed = Outcome(2500, 3, 1000, 1);
    failed.firstFailedBatch = 2;
    failed.firstFailure = Gb18030(u8"平台拒绝了这一批（status 302：not logged in）");
    EXPECT_EQ(
        RejectMessageText(failed),
        Utf8(u8"提交完成：成功 1500 条（2 批），失败 1000 条（1 批）。第 2 批：平台拒绝了这一批"
             u8"（status 302：not logged in）"));

    RejectOutcome refused;
    refused.refusal = RejectRefusal::NotLoggedIn;
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(RejectMessageText(refused), Utf8(u8"请先登录"));
}

TEST(RejectMessage, AJournalThatCannotBeWrittenIsNamed) {
    RejectOutcome none = Outcome(1500, 2, 1500, 2);
    none.journalFailure = Gb18030(u8"提交记录 /x/brevink.db 无法写入：database is locked");
    EXPECT_EQ(RejectMessageText(none), Utf8(u8"提交记录无法写入，没有发送任何外链：提交记录 "
                                            u8"/x/brevink.db 无法写入：database is locked"));

    RejectOutcome part = Outcome(1500, 2, 500, 1);
    part.journalIds = {7, 8};
    part.journalFailure = Gb18030(u8"disk full");
    EXPECT_EQ(RejectMessageText(part),
              Utf8(u8"提交中止：提交记录无法写入，其余外链没有发送。成功 1000 条（1 批），失败 500 "
                   u8"条（1 批）。disk full"));
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
