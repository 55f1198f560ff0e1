#pragma once
// The disavow journal in brevink.db: one row per batch for the platform's disavow function,
// with its links. The batches of a run are committed as 'pending' (durably: the commit waits
// for the disk) before the first request goes out; each is set to 'unknown' (durably) right
// before its request goes out, and to 'sent', 'failed' or (no answer to a request that went
// out) 'unknown' after. A crash thus leaves the batch in flight 'unknown' and those never sent
// 'pending'. An original whose retry was sent names the retry in resolved_by.
// Texts come in and go out as GBK and are kept as UTF-8; times are ISO 8601 UTC.
// Used on the thread that owns the connection (the Database's).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/journal_db.h"

namespace brevink {

// Pending: journaled, not sent yet. Sent: the platform took it. Failed: the platform refused it
// or no request went out. Unknown: the request went out and no answer came.
enum class BatchState { Pending, Sent, Failed, Unknown };

const char* BatchStateName(BatchState state);  // "pending", "sent", "failed", "unknown"

struct JournalBatch {
    int64_t id = 0;
    std::string account;  // GBK
    std::string site;     // GBK
    std::string createdAt;
    int64_t linkCount = 0;
    BatchState state = BatchState::Pending;
    int httpStatus = 0;      // 0 while pending, and when no reply arrived
    std::string reason;      // GBK; empty unless failed
    std::string finishedAt;  // empty while pending
    int64_t retryOf = 0;     // the batch this one sent again; 0 for none
    int64_t resolvedBy = 0;  // the sent retry that settled this batch; 0 for none
};

// A batch about to be sent.
struct NewBatch {
    std::string site;                   // GBK
    std::span<const std::string> urls;  // GBK, as they go out
    int64_t retryOf = 0;                // the batch this one sends again; 0 for none
};

class DisavowJournal final {
  public:
    explicit DisavowJournal(JournalDb& db) : db_(db) {}

    // Writes the batches and their links as 'pending' in one transaction that is on the disk
    // when this returns; their ids in order, or none with the reason (GBK) in `why` when the
    // journal cannot be written.
    std::vector<int64_t> BeginBatches(const std::string& account, std::span<const NewBatch> batches,
                                      std::string* why = nullptr);
    // Sets a pending batch to 'unknown' in a commit that is on the disk when this returns: its
    // request is about to go out.
    bool MarkInFlight(int64_t id, std::string* why = nullptr);
    // Sets a pending or unknown batch to `state` (not Pending) with the answer's status and
    // the reason. A retry that is sent resolves the batches it repeats (resolved_by), back
    // along its retry_of chain, unless they were sent or resolved already.
    bool FinishBatch(int64_t id, BatchState state, int httpStatus, const std::string& reason,
                     std::string* why = nullptr);

    // Newest first; all batches when `limit` is 0.
    std::vector<JournalBatch> Batches(size_t limit = 0);
    std::optional<JournalBatch> Batch(int64_t id);
    // The links of a batch (GBK), in the order they were sent.
    std::vector<std::string> BatchLinks(int64_t id);

    // For every one of `urls` (GBK) that a batch to `site` carried and the platform took
    // ('sent'): the finishing time of the first such batch. Other URLs are absent.
    std::unordered_map<std::string, std::string> SubmittedUrls(
        const std::string& site, const std::vector<std::string>& urls);
    // The same for batches whose request went out and got no answer ('unknown'), unless a
    // retry settled them: the platform may or may not have their links.
    std::unordered_map<std::string, std::string> UnknownUrls(const std::string& site,
                                                             const std::vector<std::string>& urls);

  private:
    std::unordered_map<std::string, std::string> UrlsInState(const std::string& site,
                                                             const std::vector<std::string>& urls,
                                                             BatchState state);

    JournalDb& db_;
};

}  // namespace brevink
