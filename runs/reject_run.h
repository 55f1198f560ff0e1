#pragma once
// The reject run: links posted to the platform's disavow function in batches of up to 1000,
// one request after the other, on the caller's thread (a worker: the journal's work waits for
// the database thread). The links of kept hosts are left out by ChooseDisavowable over the
// keep-list read when the run starts; the run's batches are written as 'pending' before the
// first request goes out, each is marked 'unknown' right before its request and 'sent',
// 'failed' or 'unknown' after its answer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/endpoints.h"
#include "store/database.h"
#include "store/disavow_journal.h"

namespace brevink {

// Why a run must not start; nothing is sent then.
// NothingLeft: every link was left out (kept, or no host could be read from it).
enum class RejectRefusal { None, NoLinks, NotLoggedIn, NoSite, NothingLeft };

// Checked in this order: no link, no session cookie, no site.
RejectRefusal RefuseReject(size_t links, const std::string& cookies, const std::string& site);

// Appends the batches that carry `urls` to `site`: ceil(N / 1000) of up to 1000 links each, in
// order, none empty (none at all for N = 0); each names `retryOf` (0: not a retry). The spans
// point into `urls`.
void PlanBatches(const std::string& site, const std::vector<std::string>& urls, int64_t retryOf,
                 std::vector<NewBatch>& plan);

struct RejectOutcome {
    RejectRefusal refusal = RejectRefusal::None;  // not None: nothing was sent
    size_t links = 0;                             // links of the run
    size_t batches = 0;                           // requests that were due
    size_t failedLinks = 0;                       // links whose batch failed or was never sent
    size_t failedBatches = 0;                     // batches that failed or were never sent
    bool stopped = false;             // stop was requested: the remaining batches were not sent
    size_t firstFailedBatch = 0;      // 1-based position of the first failed batch, 0: none
    std::string firstFailure;         // GBK: that batch's reason
    size_t kept = 0;                  // links left out: their host is on the keep-list
    size_t unparsed = 0;              // links left out: no host could be read from them
    bool keepUnreadable = false;      // the keep-list could not be read; nothing was sent
    std::string keepFailure;          // GBK: why it could not be read (may be empty)
    std::string journalFailure;       // GBK: the journal could not be written; the run stopped
    std::vector<int64_t> journalIds;  // the journal's ids of the run's batches, in their order
    size_t unknownBatches = 0;        // batches that went out and got no answer
    bool Succeeded() const {
        return refusal == RejectRefusal::None && !keepUnreadable && failedBatches == 0;
    }
};

// Where a run stands: batch `batch` of `batches` is about to go out (after the last one,
// `batch` is `batches` + 1); so far `sent` batches were taken and `failed` were not.
struct RejectProgress {
    size_t batch = 0;
    size_t batches = 0;
    size_t sent = 0;
    size_t failed = 0;
};

// What the caller hears of a run while it goes, and how it asks it to end early.
struct RunHooks {
    // Asked: the batch in flight finishes; the batches after it are journaled as failed, not
    // sent, with the reason "用户停止". (The run's own stop token also cuts the batch in flight.)
    std::stop_token finish;
    // Called on the run's thread before each batch goes out and once after the last.
    std::function<void(const RejectProgress&)> progress;
};

// Who sends, and how: everything of a journaled run but the links and their site.
struct RejectSession {
    Endpoints endpoints;
    std::string account;  // GBK, as the journal records it
    std::string cookies;  // each batch sends a copy of this text
};

// Sends the URLs to the site in ceil(N / 1000) batches, less those ChooseDisavowable leaves
// out under the keep-list as it is now; all journaled as 'pending' before the first request
// goes out (one transaction, on the disk before it returns). Refuses (see RefuseReject) before
// any request. When the keep-list cannot be read or the journal cannot be written, nothing
// (more) is sent and the outcome says why. A stop request ends the request in flight (that
// batch stays 'unknown': whether the platform got it is not known) and the batches after it
// are journaled as failed, not sent ("用户停止"); `hooks.finish` does the same once the batch
// in flight has its answer.
RejectOutcome SubmitRejects(const std::vector<std::string>& urls, const std::string& site,
                            const RejectSession& session, Database& database, std::stop_token stop,
                            const RunHooks& hooks = {});

// Sends the links of journaled batches again, each to its own batch's site, as new batches
// whose retry_of names the batch they repeat; the links are chosen again through
// ChooseDisavowable under the keep-list as it is now (the outcome counts those left out).
// Ids that name no batch with links are passed over; none left refuses with NoLinks.
RejectOutcome RetryRejects(const std::vector<int64_t>& batchIds, const RejectSession& session,
                           Database& database, std::stop_token stop, const RunHooks& hooks = {});

}  // namespace brevink
