/*
 * Splits link URLs into batches of at most kRejectBatchSize for one site and sends them one after
 * another, returning counts of links and batches and the first failure. The entry points all feed
 * SendBatches. SubmitRejects either runs with a journal and a stop token, or with an atomic flag
 * and no journal, the form RejectRun uses for the table's ticked URLs. RetryRejects rebuilds
 * batches from journaled ones. Each entry point first asks RefuseReject, so nothing is planned or
 * sent without links, cookies and a site. RejectMessage turns an outcome into the text shown to
 * the user.
 */
#include "table/reject_run.h"

#include <algorithm>
#include <span>

#include "platform/reject_batch.h"
#include "table/tick_commands.h"
#include "web/codepage.h"

namespace brevink {

namespace {

// Appends rather than clears, so RetryRejects can gather many sources into one plan. Each span
// points into `urls`, which must outlive the plan. Example: with a batch size of 100, 250 URLs
// give batches of 100, 100 and 50.
void PlanBatches(const std::string& site, const std::vector<std::string>& urls, int64_t retryOf,
                 std::vector<NewBatch>& plan) {
    for (size_t start = 0; start < urls.size(); start += kRejectBatchSize) {
        const size_t count = std::min(kRejectBatchSize, urls.size() - start);
        plan.push_back({site, std::span(urls).subspan(start, count), retryOf});
    }
}

// Only the first failure fills firstFailedBatch, counted from 1 (position 0 becomes batch 1), and
// its reason. Later failures change only the counts.
void CountFailure(RejectOutcome& outcome, size_t position, const NewBatch& batch,
                  const std::string& reason) {
    outcome.failedLinks += batch.urls.size();
    if (++outcome.failedBatches == 1) {
        outcome.firstFailedBatch = position + 1;
        outcome.firstFailure = reason;
    }
}

// A run's stop: the token of a journaled run (it also ends a request in flight), or the flag
// of the main window's run.
struct RunStop {
    std::stop_token token;
    const std::atomic<bool>* flag = nullptr;
    // A default-constructed token never reports a stop, so the flag-only run depends on the flag
    // and the journaled run on the token.
    bool Requested() const { return token.stop_requested() || (flag && flag->load()); }
};

// Sends the batches in order. With a journal, all of them are written as 'pending' before the
// first request, and each is marked after its answer; when the journal cannot be written,
// nothing more goes out. A batch not sent counts as failed; after a stop, the journal says so,
// except for a batch whose exchange the stop cut short: whether the platform got it is not
// known, so it stays 'pending'.
RejectOutcome SendBatches(const std::vector<NewBatch>& plan, const Endpoints& endpoints,
                          const std::string& account, const std::string& cookies,
                          DisavowJournal* journal, const RunStop& stop) {
    // Converted by Gbk once, on first use, like the other messages.
    static const std::string kNotSent = Gbk(u8"未发送（提交已停止）");
    static const std::string kCut = Gbk(u8"提交已停止，平台是否收到不明");
    RejectOutcome outcome;
    outcome.batches = plan.size();
    if (journal) {
        // BeginBatches may return fewer ids than batches, or set journalFailure. In either case
        // the check below fails those batches without sending them.
        outcome.journalIds = journal->BeginBatches(account, plan, &outcome.journalFailure);
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        const NewBatch& batch = plan[i];
        outcome.links += batch.urls.size();
        const bool journaled = journal && i < outcome.journalIds.size();
        // A failed FinishBatch also sets journalFailure, so after any journal write fails, every
        // later batch is counted as failed with that reason and is never sent.
        if (journal && (!journaled || !outcome.journalFailure.empty())) {
            CountFailure(outcome, i, batch, outcome.journalFailure);
            continue;
        }
        // Sticky: once a stop is seen, every remaining batch is counted as not sent and, when
        // journaled, is marked failed in the journal.
        outcome.stopped = outcome.stopped || stop.Requested();
        if (outcome.stopped) {
            CountFailure(outcome, i, batch, kNotSent);
            if (journaled) {
                journal->FinishBatch(outcome.journalIds[i], false, 0, kNotSent);
            }
            continue;
        }
        // Passing the token lets a token stop end the request. For the flag run the token is
        // empty, so the request runs to its end.
        const RejectReply reply = SendRejectBatch(endpoints, batch.site,
                                                  BuildRejectBody(batch.urls), cookies, stop.token);
        // A refusal that comes with a stop is treated as cut short. No journal write is made, so
        // the batch stays as BeginBatches wrote it.
        if (!reply.accepted && stop.Requested()) {
            outcome.stopped = true;
            CountFailure(outcome, i, batch, kCut);
            continue;
        }
        if (!reply.accepted) {
            CountFailure(outcome, i, batch, reply.reason);
        }
        // Accepted and refused batches are both recorded with the platform's status and reason. A
        // write failure here stops the remaining batches through the check above.
        if (journaled) {
            journal->FinishBatch(outcome.journalIds[i], reply.accepted, reply.status, reply.reason,
                                 &outcome.journalFailure);
        }
    }
    return outcome;
}

RejectOutcome Refused(RejectRefusal refusal) {
    RejectOutcome outcome;
    outcome.refusal = refusal;
    return outcome;
}

}  // namespace

// The checks run in order: links, then cookies, then site. With none of the three, the refusal is
// NoLinks.
RejectRefusal RefuseReject(size_t links, const std::string& cookies, const std::string& site) {
    if (links == 0) {
        return RejectRefusal::NoLinks;
    }
    if (cookies.empty()) {
        return RejectRefusal::NotLoggedIn;
    }
    return site.empty() ? RejectRefusal::NoSite : RejectRefusal::None;
}

// None gives an empty string.
std::string RefusalMessage(RejectRefusal refusal) {
    switch (refusal) {
        case RejectRefusal::NoLinks:
            return Gbk(u8"没有勾选的外链");
        case RejectRefusal::NotLoggedIn:
            return Gbk(u8"请先登录");
        case RejectRefusal::NoSite:
            return Gbk(u8"请先选择网站");
        case RejectRefusal::None:
            break;
    }
    return {};
}

RejectOutcome SubmitRejects(const std::vector<std::string>& urls, const std::string& site,
                            const RejectSession& session, DisavowJournal& journal,
                            std::stop_token stop) {
    const RejectRefusal refusal = RefuseReject(urls.size(), session.cookies, site);
    if (refusal != RejectRefusal::None) {
        return Refused(refusal);
    }
    std::vector<NewBatch> plan;
    PlanBatches(site, urls, 0, plan);
    return SendBatches(plan, session.endpoints, session.account, session.cookies, &journal,
                       RunStop{stop});
}

// Ids the journal does not know are skipped. With none found the plan is empty and the run is
// refused as NoLinks. Each stored batch is planned again with its own id as retryOf.
RejectOutcome RetryRejects(const std::vector<int64_t>& batchIds, const RejectSession& session,
                           DisavowJournal& journal, std::stop_token stop) {
    struct Source {
        int64_t id;
        std::string site;
        std::vector<std::string> urls;
    };
    std::vector<Source> sources;
    for (const int64_t id : batchIds) {
        const std::optional<JournalBatch> batch = journal.Batch(id);
        if (batch) {
            sources.push_back({id, batch->site, journal.BatchLinks(id)});
        }
    }
    // Planning starts only after sources is complete: the spans point into its vectors, which a
    // later push_back could move.
    std::vector<NewBatch> plan;
    for (const Source& source : sources) {
        PlanBatches(source.site, source.urls, source.id, plan);
    }
    const RejectRefusal refusal =
        RefuseReject(plan.size(), session.cookies, plan.empty() ? "" : plan.front().site);
    if (refusal != RejectRefusal::None) {
        return Refused(refusal);
    }
    return SendBatches(plan, session.endpoints, session.account, session.cookies, &journal,
                       RunStop{stop});
}

RejectOutcome SubmitRejects(const std::vector<std::string>& urls, const Endpoints& endpoints,
                            const std::string& site, const std::string& cookies,
                            const std::atomic<bool>& stop) {
    const RejectRefusal refusal = RefuseReject(urls.size(), cookies, site);
    if (refusal != RejectRefusal::None) {
        return Refused(refusal);
    }
    std::vector<NewBatch> plan;
    PlanBatches(site, urls, 0, plan);
    // No journal and no account. RunStop gets an empty token, so only the flag stops this run.
    return SendBatches(plan, endpoints, "", cookies, nullptr, RunStop{{}, &stop});
}

RejectOutcome RejectRun(const LinkTable& table, const Endpoints& endpoints, const std::string& site,
                        const std::string& cookies, const std::atomic<bool>& stop) {
    return SubmitRejects(TickedUrls(table), endpoints, site, cookies, stop);
}

// Picks one message: the refusal, full success, a journal that failed before anything was sent, a
// journal that failed midway, or the counts with the first failed batch. Example: 250 links in 3
// batches with one batch of 50 failing reports 200 links in 2 batches succeeded and 50 links in 1
// batch failed.
std::string RejectMessage(const RejectOutcome& outcome) {
    if (outcome.refusal != RejectRefusal::None) {
        return RefusalMessage(outcome.refusal);
    }
    if (outcome.Succeeded()) {
        static const std::string kDone =
            Gbk(u8"所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）");
        return kDone;
    }
    const std::string counts =
        Gbk(u8"成功 ") + std::to_string(outcome.links - outcome.failedLinks) + Gbk(u8" 条（") +
        std::to_string(outcome.batches - outcome.failedBatches) + Gbk(u8" 批），失败 ") +
        std::to_string(outcome.failedLinks) + Gbk(u8" 条（") +
        std::to_string(outcome.failedBatches) + Gbk(u8" 批）");
    // No ids means BeginBatches recorded nothing, so no batch was sent.
    if (!outcome.journalFailure.empty() && outcome.journalIds.empty()) {
        return Gbk(u8"提交记录无法写入，没有发送任何外链：") + outcome.journalFailure;
    }
    if (!outcome.journalFailure.empty()) {
        return Gbk(u8"提交中止：提交记录无法写入，其余外链没有发送。") + counts + Gbk(u8"。") +
               outcome.journalFailure;
    }
    return Gbk(u8"提交完成：") + counts + Gbk(u8"。第 ") +
           std::to_string(outcome.firstFailedBatch) + Gbk(u8" 批：") + outcome.firstFailure;
}

}  // namespace brevink
