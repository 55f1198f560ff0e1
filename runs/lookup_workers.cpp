/*
 * Runs the title and rank worker threads of one query run. PartsOf uses member pointers to pick
 * the queue, the running-worker counter, the done flag and the written counter of one pool, so one
 * WorkerLoop serves both kinds of lookup. Each worker repeats TakeTask, FetchResult and
 * WriteResult until TakeTask finds its queue empty or a stop has been requested; the worker then
 * counts itself out through CountOut. LookupPools::Start must set the counter before any thread
 * runs. WaitUntilDone sleeps on the wake condition that CountOut signals.
 */
#include "runs/lookup_workers.h"

#include <functional>
#include <system_error>

#include "platform/inbound_links.h"
#include "runs/thread_priority.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {
namespace {

// These are member pointers naming one pool's queue, its count of workers still running, its done
// flag and its written counter. PartsOf returns the title set for LookupKind::Title and the rank
// set for any other kind.
struct PoolParts {
    std::deque<LookupTask> LinkTableState::*queue;
    int LinkTableState::*left;
    std::atomic<bool> LinkTableState::*done;
    std::atomic<int> LookupContext::*written;
};

PoolParts PartsOf(LookupKind kind) {
    if (kind == LookupKind::Title) {
        return {&LinkTableState::TitleQueue, &LinkTableState::TitleWorkersLeft,
                &LinkTableState::TitlesDone, &LookupContext::titlesWritten};
    }
    return {&LinkTableState::RankQueue, &LinkTableState::RankWorkersLeft,
            &LinkTableState::RanksDone, &LookupContext::ranksWritten};
}

// One rank request per host: holds the host while its rank is fetched.
class HostFlight final {
  public:
    HostFlight(LookupContext& context, std::string host)
        : context_(context), host_(std::move(host)) {
        // The wait and the insert happen under one lock, so two workers with the same host cannot
        // both pass. The destructor's notify_all wakes every waiter, and each one rechecks whether
        // its own host is free.
        std::unique_lock lock(context_.flightMutex);
        context_.flightLanded.wait(lock,
                                   [this] { return !context_.hostsInFlight.contains(host_); });
        context_.hostsInFlight.insert(host_);
    }
    ~HostFlight() {
        std::lock_guard lock(context_.flightMutex);
        context_.hostsInFlight.erase(host_);
        context_.flightLanded.notify_all();
    }
    HostFlight(const HostFlight&) = delete;
    HostFlight& operator=(const HostFlight&) = delete;

  private:
    LookupContext& context_;
    std::string host_;
};

std::string FetchResult(LookupContext& context, LookupKind kind, const std::string& url) {
    if (kind == LookupKind::Title) {
        return FetchPageTitle(context.endpoints, url, context.stop);
    }
    // Only rank fetches hold a host; title fetches for one host run side by side.
    const HostFlight flight(context, UrlHost(url));
    return FetchSiteRank(context.endpoints, context.rankCache, url, context.stop);
}

// Called under QueueLock. The last worker of the pool sets its flag and wakes the run.
void CountOut(LookupContext& context, const PoolParts& parts, int workers) {
    LinkTableState& state = context.state;
    state.*parts.left -= workers;
    if (state.*parts.left > 0) {
        return;
    }
    (state.*parts.done).store(true);
    // The notify happens under wakeMutex, after the store. So WaitUntilDone either sees the flag
    // when it checks its predicate or is already asleep and receives the notification.
    std::lock_guard wakeLock(context.wakeMutex);
    context.wake.notify_all();
}

// Takes the next task with its row's URL, or counts the worker out and returns false.
bool TakeTask(LookupContext& context, const PoolParts& parts, LookupTask& task, std::string& url) {
    LinkTableState& state = context.state;
    std::lock_guard lock(state.QueueLock);
    auto& queue = state.*parts.queue;
    // A task whose row has no URL is popped and dropped with no fetch and no write. On a stop, the
    // remaining tasks stay queued and the worker counts itself out.
    while (!queue.empty() && !context.stop.stop_requested()) {
        task = queue.front();
        queue.pop_front();
        url = state.LinkRecords.UrlOf(task.id);
        if (!url.empty()) {
            return true;
        }
    }
    CountOut(context, parts, 1);
    return false;
}

void WriteResult(LookupContext& context, LookupKind kind, const PoolParts& parts,
                 const LookupTask& task, const std::string& result) {
    LinkTable& table = context.state.LinkRecords;
    if (kind == LookupKind::Title) {
        table.SetTitle(task.id, result);
    } else {
        // An empty answer shows as an empty cell and sorts as rank 0.
        table.SetRank(task.id, result.empty() ? kRankEmpty : TextToInt(result));
    }
    (context.*parts.written).fetch_add(1);
}

void WorkerLoop(LookupContext& context, LookupKind kind) {
    LowerThisThreadsPriority();
    const PoolParts parts = PartsOf(kind);
    LookupTask task;
    std::string url;
    while (TakeTask(context, parts, task, url)) {
        WriteResult(context, kind, parts, task, FetchResult(context, kind, url));
    }
}

}  // namespace

void TitleWorker(LookupContext& context) {
    WorkerLoop(context, LookupKind::Title);
}

void RankWorker(LookupContext& context) {
    WorkerLoop(context, LookupKind::Rank);
}

LookupPools::LookupPools(LinkTableState& state, const Endpoints& endpoints, RankCache& rankCache,
                         std::stop_token stop)
    : context_(state, endpoints, rankCache, std::move(stop)) {}

LookupPools::~LookupPools() {
    Join();
}

void LookupPools::Start(LookupKind kind, int workers) {
    // With no workers, the pool's flag and counter stay as they were, and WaitUntilDone goes by
    // the flag the caller set.
    if (workers < 1) {
        return;
    }
    const PoolParts parts = PartsOf(kind);
    LinkTableState& state = context_.state;
    {
        std::lock_guard lock(state.QueueLock);
        (kind == LookupKind::Title ? titlesTotal_ : ranksTotal_) =
            static_cast<int>((state.*parts.queue).size());
        (state.*parts.done).store(false);
        // The counter must be set before any thread starts, because a worker that finds the queue
        // empty counts itself out at once.
        state.*parts.left = workers;
    }
    void (*body)(LookupContext&) = kind == LookupKind::Title ? TitleWorker : RankWorker;
    for (int started = 0; started < workers; ++started) {
        try {
            threads_.emplace_back(body, std::ref(context_));
        } catch (const std::system_error&) {
            // Threads that could not start count themselves out, so that the flag still comes.
            std::lock_guard lock(state.QueueLock);
            // For example, with 4 workers and the third thread failing to start, started is 2. The
            // 2 missing workers are counted out here, and the 2 running ones count out one each,
            // which brings the counter to 0.
            CountOut(context_, parts, workers - started);
            return;
        }
    }
}

bool LookupPools::WaitUntilDone(std::chrono::milliseconds timeout) {
    const LinkTableState& state = context_.state;
    std::unique_lock lock(context_.wakeMutex);
    return context_.wake.wait_for(
        lock, timeout, [&state] { return state.TitlesDone.load() && state.RanksDone.load(); });
}

void LookupPools::Join() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
}

LookupProgress LookupPools::Progress() const {
    return {context_.titlesWritten.load(), titlesTotal_, context_.ranksWritten.load(), ranksTotal_};
}

}  // namespace brevink
