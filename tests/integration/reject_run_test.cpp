// The reject run with its journal: against the sandbox's webmaster platform for the batch
// counts, and against a raw recording server where a batch must be refused or its connection
// dropped. What the server received is checked byte for byte, and the journal row by row.
#include "runs/reject_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "gui/qt_text.h"
#include "gui/reject_message_text.h"
#include "store/keep_list.h"
#include "support/expect_request.h"
#include "support/journal_folder.h"
#include "support/plain_http.h"
#include "support/recording_server.h"
#include "support/sandbox_suite.h"
#include "web/codepage.h"

namespace brevink {
namespace {

using test::HttpReply;
using test::RecordingServer;
using test::Send;

constexpr const char* kSite = "www.example-a.com";
constexpr const char* kTarget =
    "/inbound/addrejectbatch?site=http%3A%2F%2Fwww.example-a.com%2F&d=www.example-a.com";

// The closing message as the window shows it, in the core's code page.
std::string Message(const RejectOutcome& outcome) {
    return fromQt(RejectMessageText(outcome));
}

std::string CompletionMessage() {
    return Gb18030(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）");
}

// URLs with a blank, a tilde, a query and (every 7th) Chinese, each naming its index.
std::vector<std::string> Urls(size_t n) {
    std::vector<std::string> urls;
    for (size_t i = 0; i < n; ++i) {
        urls.push_back("http://link.example/" + std::to_string(i) + "?q=a b~c" +
                       (i % 7 == 3 ? Gb18030(u8"&页=中文") : ""));
    }
    return urls;
}

// The body the platform must receive for urls[from, from + count), built here on its own.
std::string ExpectedBody(const std::vector<std::string>& urls, size_t from, size_t count) {
    std::string body;
    for (size_t i = from; i < from + count; ++i) {
        body += (i > from ? "&" : "") + ("urls%5B%5D=" + test::FormEncode(urls[i]) + "+url");
    }
    return body;
}

class RejectRunTest : public SandboxSuiteTest {
  protected:
    void SetUp() override {
        SandboxSuiteTest::SetUp();
        db_ = folder_.Open();
        ASSERT_TRUE(db_);
        journal_ = std::make_unique<DisavowJournal>(*db_);
        session_ = {Services(), Gb18030(u8"演示"), SessionCookie()};
    }

    RejectOutcome Submit(const std::vector<std::string>& urls, std::stop_token stop = {}) {
        return SubmitRejects(urls, kSite, session_, database_, stop);
    }
    void Keep(const std::string& entry, KeepKind kind) {
        ASSERT_TRUE(KeepList(*db_).Add(entry, kind));
    }

    // The journal's batches, oldest first.
    std::vector<JournalBatch> Journaled() {
        std::vector<JournalBatch> batches = journal_->Batches();
        std::reverse(batches.begin(), batches.end());
        return batches;
    }

    test::JournalFolder folder_;
    // The run's database, and a second connection of the test's own to look at the file.
    Database database_{folder_.DbPath()};
    std::unique_ptr<JournalDb> db_;
    std::unique_ptr<DisavowJournal> journal_;
    RejectSession session_;
};

class RejectRunCountTest : public RejectRunTest, public ::testing::WithParamInterface<size_t> {};

// ceil(N / 1000) requests, none empty, each body exactly its links in order; every batch
// journaled as sent with exactly the links that went out.
TEST_P(RejectRunCountTest, EveryLinkGoesOutOnceInBatchesOfAThousand) {
    const size_t n = GetParam();
    const std::vector<std::string> urls = Urls(n);
    const RejectOutcome outcome = Submit(urls);
    const size_t batches = (n + 999) / 1000;

    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_EQ(outcome.links, n);
    EXPECT_EQ(outcome.batches, batches);
    EXPECT_EQ(Message(outcome), CompletionMessage());

    const std::vector<test::SandboxRecord> records = Sandbox().Requests("reject");
    const std::vector<JournalBatch> journaled = Journaled();
    ASSERT_EQ(records.size(), batches);
    ASSERT_EQ(journaled.size(), batches);
    for (size_t b = 0; b < batches; ++b) {
        SCOPED_TRACE(b);
        const size_t from = b * 1000;
        const size_t count = std::min<size_t>(1000, n - from);
        const test::SandboxRecord& r = records[b];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, kTarget);
        EXPECT_EQ(r.body, ExpectedBody(urls, from, count));
        EXPECT_EQ(r.Header("Cookie"), session_.cookies);
        EXPECT_EQ(r.Header("X-Request-By"), "baidu.ajax");
        EXPECT_EQ(r.Note("logged-in"), "1");
        EXPECT_EQ(r.Note("odd-entries"), "0");

        const JournalBatch& j = journaled[b];
        EXPECT_EQ(j.id, outcome.journalIds[b]);
        EXPECT_EQ(j.state, BatchState::Sent);
        EXPECT_EQ(j.httpStatus, 200);
        EXPECT_EQ(j.site, kSite);
        EXPECT_EQ(j.account, Gb18030(u8"演示"));
        EXPECT_EQ(j.linkCount, static_cast<int64_t>(count));
        EXPECT_EQ(journal_->BatchLinks(j.id),
                  std::vector<std::string>(urls.begin() + from, urls.begin() + from + count));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, RejectRunCountTest, ::testing::Values(1, 999, 1000, 1001, 2000));

TEST_F(RejectRunTest, RefusalsSendNothingAndJournalNothing) {
    struct Case {
        std::vector<std::string> urls;
        std::string site;
        std::string cookies;
        std::u8string message;
    };
    for (const Case& c : {Case{{}, kSite, SessionCookie(), u8"没有勾选的外链"},
                          Case{Urls(3), kSite, "", u8"请先登录"},
                          Case{Urls(3), "", SessionCookie(), u8"请先选择网站"}}) {
        RejectSession session = session_;
        session.cookies = c.cookies;
        const RejectOutcome outcome = SubmitRejects(c.urls, c.site, session, database_, {});
        EXPECT_FALSE(outcome.Succeeded());
        EXPECT_EQ(Message(outcome), Gb18030(c.message));
    }
    EXPECT_EQ(Sandbox().Count("reject"), 0);
    EXPECT_TRUE(journal_->Batches().empty());
}

// The sandbox answers a session it does not know with its JSON "not logged in" (status 302).
TEST_F(RejectRunTest, APlatformThatSaysNotLoggedInFailsEveryBatch) {
    session_.cookies = "BDUSS=expired;";
    const RejectOutcome outcome = Submit(Urls(1500));
    EXPECT_EQ(outcome.failedBatches, 2u);
    EXPECT_EQ(
        Message(outcome),
        Gb18030(u8"提交完成：成功 0 条（0 批），失败 1500 条（2 批）。第 1 批：平台拒绝了这一批"
                u8"（状态码 302：未登录或登录已失效）"));
    for (const JournalBatch& j : Journaled()) {
        EXPECT_EQ(j.state, BatchState::Failed);
        EXPECT_EQ(j.httpStatus, 200);
    }
    EXPECT_EQ(Sandbox().Count("reject"), 2);
}

TEST_F(RejectRunTest, AStopBeforeTheFirstBatchSendsNothingAndSaysSo) {
    std::stop_source stop;
    stop.request_stop();
    const RejectOutcome outcome = Submit(Urls(1001), stop.get_token());
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.failedLinks, 1001u);
    EXPECT_EQ(Sandbox().Count("reject"), 0);
    const std::vector<JournalBatch> journaled = Journaled();
    ASSERT_EQ(journaled.size(), 2u);
    for (const JournalBatch& j : journaled) {
        EXPECT_EQ(j.state, BatchState::Failed);
        EXPECT_EQ(j.reason, Gb18030(u8"用户停止"));
    }
}

// Another program holds the journal's write lock: the run cannot journal, so sends nothing.
TEST_F(RejectRunTest, AJournalThatCannotBeWrittenSendsNothingAndSaysWhy) {
    test::RawDb other(folder_.DbPath());
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    const RejectOutcome outcome = Submit(Urls(1500));
    other.Exec("ROLLBACK");
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(outcome.failedLinks, 1500u);
    EXPECT_EQ(Sandbox().Count("reject"), 0);
    EXPECT_TRUE(journal_->Batches().empty());
    const std::string message = Message(outcome);
    EXPECT_EQ(message.rfind(
                  Gb18030(u8"提交记录无法写入，没有发送任何外链：提交记录 ") + folder_.DbPath(), 0),
              0u)
        << message;
    EXPECT_NE(message.find(Gb18030(u8"数据库被其他程序锁定")), std::string::npos) << message;
}

// Nothing listens where the platform should be: every batch fails as not sent, and the
// message names the first one's reason.
TEST_F(RejectRunTest, AnUnreachablePlatformFailsEveryBatch) {
    session_.endpoints.platformHost = kDeadHost;
    const RejectOutcome outcome = Submit(Urls(1001));
    EXPECT_EQ(outcome.failedLinks, 1001u);
    EXPECT_EQ(outcome.failedBatches, 2u);
    EXPECT_EQ(outcome.unknownBatches, 0u);
    const std::string message = Message(outcome);
    const std::string start =
        Gb18030(u8"提交完成：成功 0 条（0 批），失败 1001 条（2 批）。第 1 批：没有收到平台的回应");
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    for (const JournalBatch& j : Journaled()) {
        EXPECT_EQ(j.state, BatchState::Failed);
    }
}

// A platform on a raw recording server: batch 2 of 3 is refused or its connection dropped;
// the run goes on, the journal tells each batch's fate, and a retry sends batch 2 again.
struct FaultCase {
    const char* name;
    test::Reply second;    // the answer to the second request
    int status;            // the journal's http_status of batch 2
    std::u8string reason;  // its reason as journaled
    std::u8string shown;   // and as the message shows it (the English parts in Chinese)
    BatchState state;      // its state: failed when refused, unknown when no answer came
};

class RejectRunFaultTest : public ::testing::TestWithParam<FaultCase> {
  protected:
    void SetUp() override {
        db_ = folder_.Open();
        ASSERT_TRUE(db_);
        journal_ = std::make_unique<DisavowJournal>(*db_);
        session_.endpoints.platformHost = server_.HostPort();
        session_.account = "demo";
        session_.cookies = "BDUSS=abc; STOKEN=x;";
    }

    // The request lines a batch must arrive with, in order.
    std::vector<std::string> Lines(size_t bodySize) const {
        const std::string url = "http://" + server_.HostPort() + kTarget;
        return {"POST " + std::string(kTarget) + " HTTP/1.1",
                "Host: " + server_.HostPort(),
                "X-Request-By: baidu.ajax",
                "X-Requested-With: XMLHttpRequest",
                "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
                "Referer: " + url,
                "Accept: image/jpeg, application/x-ms-application, image/gif, "
                "application/xaml+xml, image/pjpeg, application/x-ms-xbap, "
                "application/x-shockwave-flash, application/vnd.ms-excel, "
                "application/vnd.ms-powerpoint, application/msword, */*",
                "Accept-Language: zh-CN",
                "Content-Type: application/x-www-form-urlencoded",
                "Cookie: " + session_.cookies,
                "Content-Length: " + std::to_string(bodySize)};
    }

    RecordingServer server_;
    test::JournalFolder folder_;
    Database database_{folder_.DbPath()};
    std::unique_ptr<JournalDb> db_;
    std::unique_ptr<DisavowJournal> journal_;
    RejectSession session_;
};

test::Reply Json(const std::string& body) {
    return {Send(HttpReply("200 OK", {"Content-Type: application/json; charset=utf-8"}, body))};
}

TEST_P(RejectRunFaultTest, TheRunGoesOnAndTheJournalShowsSentFailedSent) {
    const FaultCase& c = GetParam();
    std::atomic<int> seen{0};
    server_.Answer([&](const test::RecordedRequest&) {
        return ++seen == 2 ? c.second : Json(R"({"status":0,"msg":"","data":{"success":1000}})");
    });
    const std::vector<std::string> urls = Urls(2500);
    const RejectOutcome outcome = SubmitRejects(urls, kSite, session_, database_, {});

    const std::vector<test::RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        const std::string body = ExpectedBody(urls, b * 1000, b < 2 ? 1000 : 500);
        EXPECT_EQ(requests[b].Lines(), Lines(body.size())) << "request " << b;
        EXPECT_EQ(requests[b].body, body) << "request " << b;
    }
    const std::u8string unknown =
        c.state == BatchState::Unknown ? u8"，其中 1 批已发出但没有收到回应，结果未知" : u8"";
    EXPECT_EQ(Message(outcome), Gb18030(u8"提交完成：成功 1500 条（2 批），失败 1000 条（1 批）") +
                                    Gb18030(unknown) + Gb18030(u8"。第 2 批：") + Gb18030(c.shown));

    std::vector<JournalBatch> journaled = journal_->Batches();
    ASSERT_EQ(journaled.size(), 3u);
    std::reverse(journaled.begin(), journaled.end());
    EXPECT_EQ(journaled[0].state, BatchState::Sent);
    EXPECT_EQ(journaled[1].state, c.state);
    EXPECT_EQ(journaled[2].state, BatchState::Sent);
    EXPECT_EQ(journaled[1].httpStatus, c.status);
    EXPECT_EQ(journaled[1].reason, Gb18030(c.reason));
    EXPECT_EQ(journaled[1].linkCount, 1000);

    // The retry sends batch 2's links again, byte for byte, as a new batch that names it.
    server_.Answer([&](const test::RecordedRequest&) { return Json(R"({"status":0})"); });
    const RejectOutcome retry = RetryRejects({journaled[1].id}, session_, database_, {});
    EXPECT_TRUE(retry.Succeeded());
    EXPECT_EQ(Message(retry), CompletionMessage());
    ASSERT_EQ(server_.Requests().size(), 4u);
    EXPECT_EQ(server_.Requests()[3].body, requests[1].body);
    ASSERT_EQ(retry.journalIds.size(), 1u);
    const std::optional<JournalBatch> again = journal_->Batch(retry.journalIds[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->retryOf, journaled[1].id);
    EXPECT_EQ(again->state, BatchState::Sent);
    EXPECT_EQ(again->site, kSite);
    EXPECT_EQ(journal_->BatchLinks(again->id), journal_->BatchLinks(journaled[1].id));
    EXPECT_EQ(journal_->Batch(journaled[1].id)->state, c.state);  // kept as it was
    EXPECT_EQ(journal_->Batch(journaled[1].id)->resolvedBy, again->id);

    // Submitted for the site now: every link, batch 2's since the retry.
    EXPECT_EQ(journal_->SubmittedUrls(kSite, urls).size(), urls.size());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RejectRunFaultTest,
    ::testing::Values(FaultCase{"Refused",
                                Json(R"({"status":302,"msg":"not logged in","data":{}})"), 200,
                                u8"平台拒绝了这一批（status 302：not logged in）",
                                u8"平台拒绝了这一批（状态码 302：未登录或登录已失效）",
                                BatchState::Failed},
                      FaultCase{"ServerError",
                                {Send(HttpReply("500 Internal Server Error"))},
                                500,
                                u8"平台回应 HTTP 500",
                                u8"平台回应 HTTP 500",
                                BatchState::Failed},
                      FaultCase{"ConnectionDropped",
                                {},
                                0,
                                u8"没有收到平台的回应（no reply: Empty reply from server）",
                                u8"没有收到平台的回应（没有回应：服务器没有返回任何内容）",
                                BatchState::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing the program during a run: the batch on its way is cut short and stays 'unknown'
// (the platform may have it), the batches after it are journaled as not sent.
TEST_F(RejectRunFaultTest, AStopDuringARequestLeavesThatBatchUnknown) {
    server_.Answer(test::Reply{test::Hold()});
    std::stop_source stop;
    RejectOutcome outcome;
    std::thread run(
        [&] { outcome = SubmitRejects(Urls(2500), kSite, session_, database_, stop.get_token()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server_.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop.request_stop();
    run.join();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.failedBatches, 3u);
    EXPECT_EQ(server_.Requests().size(), 1u);
    std::vector<JournalBatch> journaled = journal_->Batches();
    ASSERT_EQ(journaled.size(), 3u);
    EXPECT_EQ(journaled[2].state, BatchState::Unknown);
    EXPECT_EQ(journaled[2].reason, Gb18030(u8"提交已停止，平台是否收到不明"));
    EXPECT_EQ(journaled[1].state, BatchState::Failed);
    EXPECT_EQ(journaled[0].state, BatchState::Failed);
    EXPECT_EQ(journaled[0].reason, Gb18030(u8"用户停止"));
}

// A refused connection: nothing went out, so every batch is failed (not unknown).
TEST_F(RejectRunFaultTest, ARefusedConnectionIsAFailureNotAnUnknown) {
    session_.endpoints.platformHost = kDeadHost;
    const RejectOutcome outcome = SubmitRejects(Urls(1500), kSite, session_, database_, {});
    EXPECT_EQ(outcome.failedBatches, 2u);
    EXPECT_EQ(outcome.unknownBatches, 0u);
    for (const JournalBatch& j : journal_->Batches()) {
        EXPECT_EQ(j.state, BatchState::Failed);
        EXPECT_EQ(j.httpStatus, 0);
        EXPECT_NE(j.reason.find("Connection refused"), std::string::npos) << j.reason;
    }
}

// The URL forms that name a kept host (query, fragment, trailing dot, userinfo) and the
// subdomains of a kept domain are never sent: neither by a run nor by the retry of a batch
// journaled with them, whose keep-list is read when the retry starts.
TEST_F(RejectRunFaultTest, KeptHostsAndDomainsAreLeftOutOfARunAndOfARetry) {
    server_.Answer([](const test::RecordedRequest&) { return Json(R"({"status":0})"); });
    ASSERT_TRUE(KeepList(*db_).Add("kept.example", KeepKind::Host));
    ASSERT_TRUE(KeepList(*db_).Add("kept2.example", KeepKind::Domain));
    ASSERT_TRUE(KeepList(*db_).Add(Gb18030(u8"中文.example"), KeepKind::Host));  // kept as A-label
    const std::vector<std::string> urls = {"http://a.example/1",
                                           Gb18030(u8"HTTP://中文.EXAMPLE/页"),
                                           "http://xn--fiq228c.example./x",
                                           "http://kept.example?x=1",
                                           "http://sub.kept2.example/p",
                                           "http://kept.example./f",
                                           "http://user@kept.example/g",
                                           "http://KEPT2.example#x",
                                           "http://evil.example:80@kept.example/h",
                                           "http://sub.kept.example/3",
                                           "http://b.example/2"};
    const std::vector<std::string> sendable = {"http://a.example/1", "http://sub.kept.example/3",
                                               "http://b.example/2"};
    const RejectOutcome run = SubmitRejects(urls, kSite, session_, database_, {});
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(run.kept, 8u);
    EXPECT_EQ(run.links, 3u);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].body, ExpectedBody(sendable, 0, 3));
    EXPECT_EQ(Message(run), CompletionMessage() + Gb18030(u8"\n已跳过保留名单中的 8 条"));

    // A batch journaled with every link (as an older version sent it), failed; b.example is
    // kept since then.
    const NewBatch old{kSite, urls, 0};
    const std::vector<int64_t> ids = journal_->BeginBatches("demo", {&old, 1});
    ASSERT_EQ(ids.size(), 1u);
    journal_->FinishBatch(ids[0], BatchState::Failed, 500, "HTTP 500");
    ASSERT_TRUE(KeepList(*db_).Add("b.example", KeepKind::Host));
    const RejectOutcome retry = RetryRejects(ids, session_, database_, {});
    EXPECT_TRUE(retry.Succeeded());
    EXPECT_EQ(retry.kept, 9u);
    ASSERT_EQ(server_.Requests().size(), 2u);
    EXPECT_EQ(server_.Requests()[1].body, ExpectedBody(sendable, 0, 2));
    EXPECT_EQ(Message(retry), CompletionMessage() + Gb18030(u8"\n已跳过保留名单中的 9 条"));
    const std::optional<JournalBatch> again = journal_->Batch(retry.journalIds.at(0));
    ASSERT_TRUE(again);
    EXPECT_EQ(journal_->BatchLinks(again->id),
              (std::vector<std::string>{"http://a.example/1", "http://sub.kept.example/3"}));
    EXPECT_EQ(journal_->Batch(ids[0])->resolvedBy, again->id);

    // Everything kept: nothing is sent or journaled, and the message says why.
    const size_t batches = journal_->Batches().size();
    const RejectOutcome none = SubmitRejects({"http://kept.example/x", "http://www.kept2.example/"},
                                             kSite, session_, database_, {});
    EXPECT_EQ(none.refusal, RejectRefusal::NothingLeft);
    EXPECT_EQ(Message(none), Gb18030(u8"没有可提交的外链\n已跳过保留名单中的 2 条"));
    EXPECT_EQ(server_.Requests().size(), 2u);
    EXPECT_EQ(journal_->Batches().size(), batches);
}

// A keep-list that cannot be read (a user's sqlite3 session moved the table away): the run and
// the retry send nothing, journal nothing, and say why.
TEST_F(RejectRunFaultTest, AKeepListThatCannotBeReadSendsAndJournalsNothing) {
    server_.Answer([](const test::RecordedRequest&) { return Json(R"({"status":0})"); });
    const std::vector<std::string> links = {"http://a.example/"};
    const NewBatch old{kSite, links, 0};
    const std::vector<int64_t> ids = journal_->BeginBatches("demo", {&old, 1});
    journal_->FinishBatch(ids.at(0), BatchState::Failed, 500, "HTTP 500");
    test::RawDb user(folder_.DbPath());
    ASSERT_TRUE(user.Exec("ALTER TABLE keep RENAME TO keep_aside"));
    const RejectOutcome run = SubmitRejects(Urls(3), kSite, session_, database_, {});
    const RejectOutcome retry = RetryRejects(ids, session_, database_, {});
    for (const RejectOutcome* outcome : {&run, &retry}) {
        EXPECT_FALSE(outcome->Succeeded());
        EXPECT_TRUE(outcome->journalIds.empty());
        const std::string message = Message(*outcome);
        EXPECT_EQ(message.rfind(Gb18030(u8"保留名单无法读取，没有发送任何外链："), 0), 0u)
            << message;
        EXPECT_NE(message.find("no such table: keep"), std::string::npos) << message;
    }
    EXPECT_EQ(server_.Requests().size(), 0u);
    EXPECT_EQ(journal_->Batches().size(), 1u);
}

TEST_F(RejectRunTest, RetryingNothingIsRefused) {
    const RejectOutcome outcome = RetryRejects({12345}, session_, database_, {});
    EXPECT_EQ(outcome.refusal, RejectRefusal::NoLinks);
    EXPECT_EQ(Sandbox().Count("reject"), 0);
}

}  // namespace
}  // namespace brevink
