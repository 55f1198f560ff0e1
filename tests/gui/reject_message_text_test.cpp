// What a disavow run refuses before any request, and the message that closes a run.
#include "gui/reject_message_text.h"
#include "gui/app_test_support.h"
#include "gui/reason_text.h"
#include "web/codepage.h"

namespace brevink {
namespace {

// The data pointer is cast because char8_t text is not a const char*, and the explicit size
// converts exactly the given bytes, so the empty message in the table below becomes an empty
// QString.
QString Utf8(const std::u8string& text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

// The table fixes the order of the checks. No ticked links wins even with a session and a site
// (second case). A missing session wins over a missing site. Only a count above zero, a cookie
// string and a site together give None, whose text is empty.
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

// Sets only the four counts. Every other field of RejectOutcome keeps the value it starts with, so
// each test below sets just the fields it is about.
RejectOutcome Outcome(size_t links, size_t batches, size_t failedLinks, size_t failedBatches) {
    RejectOutcome outcome;
    outcome.links = links;
    outcome.batches = batches;
    outcome.failedLinks = failedLinks;
    outcome.failedBatches = failedBatches;
    return outcome;
}

// The completion text appears only when nothing failed. In the second outcome the successes are
// derived from the totals: 2500 − 1000 = 1500 links in 3 − 1 = 2 batches. The reason of the first
// failed batch is then appended with its English translated ("status" becomes 状态码, "not logged in"
// its Chinese).
TEST(RejectMessage, CompletionOnlyWhenEveryBatchSucceeded) {
    EXPECT_EQ(RejectMessageText(Outcome(2500, 3, 0, 0)),
              Utf8(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）"));

    // The reason is stored as GB18030 bytes, which is why the expected text is compared as a
    // QString rather than as raw bytes.
    RejectOutcome failed = Outcome(2500, 3, 1000, 1);
    failed.firstFailedBatch = 2;
    failed.firstFailure = Gb18030(u8"平台拒绝了这一批（status 302：not logged in）");
    EXPECT_EQ(
        RejectMessageText(failed),
        Utf8(u8"提交完成：成功 1500 条（2 批），失败 1000 条（1 批）。第 2 批：平台拒绝了这一批"
             u8"（状态码 302：未登录或登录已失效）"));

    // An outcome carrying a refusal is not a success, and its message is only the refusal's text,
    // with no counts.
    RejectOutcome refused;
    refused.refusal = RejectRefusal::NotLoggedIn;
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(RejectMessageText(refused), Utf8(u8"请先登录"));
}

// With every link failed (1500 of 1500) and no journal ids, the text says nothing was sent.
// SQLite's "database is locked" is translated inside the journal reason. With ids 7 and 8
// recorded, the run is reported as aborted with 1500 − 500 = 1000 links in 2 − 1 = 1 batch sent.
// "disk full" is not an English phrase ReasonText knows, so it stays as it is.
TEST(RejectMessage, AJournalThatCannotBeWrittenIsNamed) {
    RejectOutcome none = Outcome(1500, 2, 1500, 2);
    none.journalFailure = Gb18030(u8"提交记录 /x/brevink.db 无法写入：database is locked");
    EXPECT_EQ(RejectMessageText(none), Utf8(u8"提交记录无法写入，没有发送任何外链：提交记录 "
                                            u8"/x/brevink.db 无法写入：数据库被其他程序锁定"));

    RejectOutcome part = Outcome(1500, 2, 500, 1);
    part.journalIds = {7, 8};
    part.journalFailure = Gb18030(u8"disk full");
    EXPECT_EQ(RejectMessageText(part),
              Utf8(u8"提交中止：提交记录无法写入，其余外链没有发送。成功 1000 条（1 批），失败 500 "
                   u8"条（1 批）。disk full"));
}

// A stopped run gets its own prefix. The counts are derived as before: 2500 − 1500 = 1000 links in
// 3 − 2 = 1 batch succeeded.
TEST(RejectMessage, AStoppedRunSaysSo) {
    RejectOutcome stopped = Outcome(2500, 3, 1500, 2);
    stopped.stopped = true;
    stopped.firstFailedBatch = 2;
    stopped.firstFailure = Gb18030(u8"用户停止");
    EXPECT_EQ(RejectMessageText(stopped),
              Utf8(u8"提交已停止：成功 1000 条（1 批），失败 1500 条（2 批）。第 2 批：用户停止"));
}

// The engine's and SQLite's English, wherever it stands in a reason, reads in Chinese; the
// rest of the reason stays as it is.
TEST(ReasonText, EnglishOfTheEngineReadsInChinese) {
    // The cases cover English at the start of a reason and inside full-width brackets. Numbers
    // carry over with their units (5 s becomes 5 秒, 500 ms becomes 500 毫秒). An unknown libcurl
    // text after "no reply:" falls back to a generic network error. A reason without known
    // English, and the empty reason, are returned unchanged.
    const struct {
        std::u8string reason;
        std::u8string shown;
    } cases[] = {
        {.reason = u8"没有收到平台的回应（no reply: Connection refused）",
         .shown = u8"没有收到平台的回应（没有回应：连接被拒绝）"},
        {.reason = u8"没有收到平台的回应（timed out: nothing arrived for 5 s）",
         .shown = u8"没有收到平台的回应（超时：5 秒没有收到任何数据）"},
        {.reason = u8"timed out: no connection within 500 ms",
         .shown = u8"超时：500 毫秒内没有连上"},
        {.reason = u8"timed out: the reply took longer than 15 s",
         .shown = u8"超时：回应超过 15 秒仍未收完"},
        {.reason = u8"no reply: Could not resolve host: x.test",
         .shown = u8"没有回应：找不到主机 x.test"},
        {.reason = u8"no reply: words of a newer libcurl", .shown = u8"没有回应：网络错误"},
        {.reason = u8"body incomplete: Connection reset by peer",
         .shown = u8"回应不完整：连接被对方重置"},
        {.reason = u8"平台拒绝了这一批（status 7）", .shown = u8"平台拒绝了这一批（状态码 7）"},
        {.reason = u8"提交记录 /x/brevink.db 无法写入：database or disk is full",
         .shown = u8"提交记录 /x/brevink.db 无法写入：磁盘已满"},
        {.reason = u8"平台回应 HTTP 404", .shown = u8"平台回应 HTTP 404"},
        {.reason = u8"用户停止", .shown = u8"用户停止"},
        {.reason = u8"", .shown = u8""},
    };
    for (const auto& c : cases) {
        // The reason goes in as GB18030 bytes, the form the engine hands over. The streamed text
        // prints the actual translation when the comparison fails.
        EXPECT_EQ(ReasonText(Gb18030(c.reason)), Utf8(c.shown))
            << ReasonText(Gb18030(c.reason)).toStdString();
    }
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
