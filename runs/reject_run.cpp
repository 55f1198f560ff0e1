/*
 * Sends disavow requests in batches and records each batch in a journal before and after its
 * request. SubmitRejects and RetryRejects check RefuseReject and filter the URLs through the
 * keep-list with ChooseDisavowable. They then split what is left with PlanBatches and hand the
 * plan to SendBatches. RetryRejects reads its links back from the journal and tags each new batch
 * with the id it retries. Every path returns a RejectOutcome holding the counts, the first failure
 * and any refusal.
 */
#include "runs/reject_run.h"

#include <algorithm>
#include <span>

#include "platform/reject_batch.h"
#include "store/keep_list.h"
#include "table/keep_rules.h"
#include "web/codepage.h"

namespace brevink {

namespace {

// Counts every link of the batch as failed. Only the first failed batch keeps its number and
// reason: if positions 2 and 5 fail, firstFailedBatch is 3 and firstFailure is the reason for
// position 2.
void CountFailure(RejectOutcome& outcome, size_t position, const NewBatch& batch,
                  const std::string& reason) {
    outcome.failedLinks += batch.urls.size();
    if (++outcome.failedBatches == 1) {
        outcome.firstFailedBatch = position + 1;
        outcome.firstFailure = reason;
    }
}

// The run's journal: each call is done on the database thread while the run waits.
class RunJournal final {
  public:
    explicit RunJournal(Database& database) : database_(database) {}

    std::vector<int64_t> Begin(const std::string& account, const std::vector<NewBatch>& plan,
                               std::string* why) {
        // When Run itself fails, any ids set inside it are dropped. SendBatches then has fewer ids
        // than batches and fails every batch without sending a request.
        std::vector<int64_t> ids;
        if (!database_.Run(
                [&](JournalDb& db) { ids = DisavowJournal(db).BeginBatches(account, plan, why); },
                why)) {
            ids.clear();
        }
        return ids;
    }
    bool MarkInFlight(int64_t id, std::string* why) {
        bool marked = false;
        // Returns true only when Run succeeded and the journal reported the mark.
        return database_.Run(
                   [&](JournalDb& db) { marked = DisavowJournal(db).MarkInFlight(id, why); },
                   why) &&
               marked;
    }
    bool Finish(int64_t id, BatchState state, int status, const std::string& reason,
                std::string* why = nullptr) {
        bool done = false;
        return database_.Run(
                   [&](JournalDb& db) {
                       done = DisavowJournal(db).FinishBatch(id, state, status, reason, why);
                   },
                   why) &&
               done;
    }

  private:
    Database& database_;
};

// What the journal records for an answer: sent; unknown when the request went out and no
// answer came (the platform may have it); failed when the platform refused it or nothing went
// out.
BatchState StateOfReply(const RejectReply& reply) {
    if (reply.accepted) {
        return BatchState::Sent;
    }
    // For example, a reply that reached the platform with status 0 is Unknown, one with any other
    // status is Failed, and one that never reached it is Failed.
    return reply.reached && reply.status == 0 ? BatchState::Unknown : BatchState::Failed;
}

// Sends the batches in order. All of them are written as 'pending' before the first request,
// each is marked 'unknown' right before its request and after its answer as
// StateOfReply says; when the journal cannot be written, nothing more goes out. A batch not
// sent counts as failed; after a stop, the journal says so, and a batch whose exchange the stop
// cut short stays 'unknown' (when its request went out).
RejectOutcome SendBatches(const std::vector<NewBatch>& plan, const RejectSession& session,
                          RunJournal& journal, const std::stop_token& stop, const RunHooks& hooks) {
    // Both reasons are converted to GB18030 once, on first use. kNotSent is for batches never
    // sent; kCut is for an exchange that a stop ended after the request went out.
    static const std::string kNotSent = Gb18030(u8"用户停止");
    static const std::string kCut = Gb18030(u8"提交已停止，平台是否收到不明");
    RejectOutcome outcome;
    outcome.batches = plan.size();
    outcome.journalIds = journal.Begin(session.account, plan, &outcome.journalFailure);
    for (size_t i = 0; i < plan.size(); ++i) {
        const NewBatch& batch = plan[i];
        outcome.links += batch.urls.size();
        // Once the journal fails (Begin returned too few ids, or an earlier write filled
        // journalFailure), every later batch fails with that reason and sends no request.
        if (i >= outcome.journalIds.size() || !outcome.journalFailure.empty()) {
            CountFailure(outcome, i, batch, outcome.journalFailure);
            continue;
        }
        // The stop is sticky: once either token fires, every remaining batch is finished as failed
        // with status 0 and kNotSent, and no request is sent for it.
        outcome.stopped = outcome.stopped || stop.stop_requested() || hooks.finish.stop_requested();
        if (outcome.stopped) {
            CountFailure(outcome, i, batch, kNotSent);
            journal.Finish(outcome.journalIds[i], BatchState::Failed, 0, kNotSent);
            continue;
        }
        if (hooks.progress) {
            // Each batch is counted failed at most once, so failedBatches never exceeds i. At i =
            // 3 with one failure, the report is batch 4, with 2 sent and 1 failed.
            hooks.progress({i + 1, plan.size(), i - outcome.failedBatches, outcome.failedBatches});
        }
        if (!journal.MarkInFlight(outcome.journalIds[i], &outcome.journalFailure)) {
            CountFailure(outcome, i, batch, outcome.journalFailure);
            continue;
        }
        const RejectReply reply = SendRejectBatch(
            session.endpoints, batch.site, BuildRejectBody(batch.urls), session.cookies, stop);
        const BatchState state = StateOfReply(reply);
        // Only an unaccepted reply during a stop counts as cut. An accepted reply counts as sent
        // even after the stop.
        const bool cut = !reply.accepted && stop.stop_requested();
        outcome.stopped = outcome.stopped || cut;
        const std::string& reason = cut ? (reply.reached ? kCut : kNotSent) : reply.reason;
        if (!reply.accepted) {
            CountFailure(outcome, i, batch, reason);
            outcome.unknownBatches += state == BatchState::Unknown ? 1 : 0;
        }
        // After a cut, a failed journal write leaves journalFailure empty. The later batches
        // therefore still reach the stop branch and are finished as failed.
        journal.Finish(outcome.journalIds[i], state, reply.status, reason,
                       cut ? nullptr : &outcome.journalFailure);
    }
    if (hooks.progress) {
        // The closing report puts the position one past the last batch: with 5 batches and 1
        // failure it is {6, 5, 4, 1}.
        hooks.progress({plan.size() + 1, plan.size(), plan.size() - outcome.failedBatches,
                        outcome.failedBatches});
    }
    return outcome;
}

RejectOutcome Refused(RejectRefusal refusal) {
    RejectOutcome outcome;
    outcome.refusal = refusal;
    return outcome;
}

// Nothing was sent: the keep-list could not be read, so nothing can say what is kept.
RejectOutcome KeepListUnreadable(size_t links, const std::string& why) {
    RejectOutcome outcome;
    outcome.links = links;
    outcome.failedLinks = links;
    outcome.keepUnreadable = true;
    outcome.keepFailure = why;
    return outcome;
}

RejectOutcome WithLeftOut(RejectOutcome outcome, const DisavowChoice& choice) {
    outcome.kept = choice.kept;
    outcome.unparsed = choice.unparsed;
    return outcome;
}

}  // namespace

RejectRefusal RefuseReject(size_t links, const std::string& cookies, const std::string& site) {
    if (links == 0) {
        return RejectRefusal::NoLinks;
    }
    if (cookies.empty()) {
        return RejectRefusal::NotLoggedIn;
    }
    return site.empty() ? RejectRefusal::NoSite : RejectRefusal::None;
}

void PlanBatches(const std::string& site, const std::vector<std::string>& urls, int64_t retryOf,
                 std::vector<NewBatch>& plan) {
    // Splits the URLs into slices of kRejectBatchSize, with the last slice possibly shorter. For
    // example, 2 * kRejectBatchSize + 1 URLs make three batches, the last holding one URL.
    for (size_t start = 0; start < urls.size(); start += kRejectBatchSize) {
        const size_t count = std::min(kRejectBatchSize, urls.size() - start);
        plan.push_back({site, std::span(urls).subspan(start, count), retryOf});
    }
}

RejectOutcome SubmitRejects(const std::vector<std::string>& urls, const std::string& site,
                            const RejectSession& session, Database& database, std::stop_token stop,
                            const RunHooks& hooks) {
    const RejectRefusal refusal = RefuseReject(urls.size(), session.cookies, site);
    if (refusal != RejectRefusal::None) {
        return Refused(refusal);
    }
    KeepRules rules;
    std::string why;
    if (!ReadKeepRules(database, rules, &why)) {
        return KeepListUnreadable(urls.size(), why);
    }
    const DisavowChoice choice = ChooseDisavowable(urls, rules);
    std::vector<NewBatch> plan;
    PlanBatches(site, choice.urls, 0, plan);
    RunJournal journal(database);
    return WithLeftOut(plan.empty() ? Refused(RejectRefusal::NothingLeft)
                                    : SendBatches(plan, session, journal, stop, hooks),
                       choice);
}

RejectOutcome RetryRejects(const std::vector<int64_t>& batchIds, const RejectSession& session,
                           Database& database, std::stop_token stop, const RunHooks& hooks) {
    struct Source {
        int64_t id;
        std::string site;
        std::vector<std::string> urls;
    };
    std::vector<Source> sources;
    KeepRules rules;
    std::string why;
    bool rulesRead = false;
    // Batches and keep rules are read in one Run. An id with no batch in the journal is skipped,
    // and its links are not counted.
    const bool ran = database.Run(
        [&](JournalDb& db) {
            DisavowJournal journal(db);
            for (const int64_t id : batchIds) {
                const std::optional<JournalBatch> batch = journal.Batch(id);
                if (batch) {
                    sources.push_back({id, batch->site, journal.BatchLinks(id)});
                }
            }
            rulesRead = KeepList(db).Rules(rules, &why);
        },
        &why);
    size_t links = 0;
    for (const Source& source : sources) {
        links += source.urls.size();
    }
    // `links` counts every URL read back before the keep-list is applied, so an unreadable
    // keep-list reports all of them as failed.
    if (!ran || !rulesRead) {
        return KeepListUnreadable(links, why);
    }
    DisavowChoice left;  // the counts of what the keep-list and the parser left out
    std::vector<std::vector<std::string>> chosen;
    for (const Source& source : sources) {
        DisavowChoice choice = ChooseDisavowable(source.urls, rules);
        left.kept += choice.kept;
        left.unparsed += choice.unparsed;
        chosen.push_back(std::move(choice.urls));
    }
    std::vector<NewBatch> plan;
    for (size_t i = 0; i < sources.size(); ++i) {
        PlanBatches(sources[i].site, chosen[i], sources[i].id, plan);
    }
    // The refusal is checked only after the reads, against the links read back and the first
    // source's site. With no batch found, links is 0 and the result is NoLinks.
    const RejectRefusal refusal =
        RefuseReject(links, session.cookies, sources.empty() ? "" : sources.front().site);
    if (refusal != RejectRefusal::None) {
        return Refused(refusal);
    }
    RunJournal journal(database);
    return WithLeftOut(plan.empty() ? Refused(RejectRefusal::NothingLeft)
                                    : SendBatches(plan, session, journal, stop, hooks),
                       left);
}

}  // namespace brevink
