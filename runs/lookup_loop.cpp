#include "runs/lookup_loop.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "web/codepage.h"
#include "web/retry_after.h"
#include "web/text.h"
#include "web/transfer_loop.h"
#include "web/url_model.h"

namespace brevink {

namespace {

using engine::LoopClock;
using engine::LoopRequest;
using engine::TransferReply;

constexpr std::chrono::seconds kLongestRetryAfter{60};
// Title tasks taken ahead of the fetches while the hosts in front wait for a place.
constexpr size_t kLookahead = 10000;

// The CA file is looked at once per run, not once per request.
struct TrustFile {
    explicit TrustFile(const std::string& path)
        : readable(!path.empty() && std::ifstream(path).is_open()) {}
    void Apply(engine::TransferRequest& request) const {
        if (!readable) {
            request.caFile.clear();
        }
        request.caFileChecked = true;
    }
    bool readable;
};

// The request of `args`, or nothing when the URL cannot make one.
std::optional<engine::TransferRequest> TransferOf(const WebRequestArgs& args,
                                                  const TrustFile& trust) {
    auto transfer = WebTransferOf(args);
    auto* request = std::get_if<engine::TransferRequest>(&transfer);
    if (request == nullptr) {
        return std::nullopt;
    }
    trust.Apply(*request);
    return std::move(*request);
}

bool WasStopped(const TransferReply& reply) {
    return reply.failure == "stopped";
}

// No connection came about: refused, unreachable, no such name, no answer to the handshake.
bool CouldNotConnect(const TransferReply& reply) {
    return reply.outcome == engine::TransferOutcome::NoReply && !reply.connected &&
           !WasStopped(reply);
}

// A 429 or 503 that names when to come back (seconds or a date), at most a minute away.
std::optional<std::chrono::seconds> RetryAfter(const TransferReply& reply) {
    if (reply.status != 429 && reply.status != 503) {
        return std::nullopt;
    }
    const std::optional<std::chrono::seconds> wait =
        engine::RetryAfterWait(reply.headerLines, std::chrono::system_clock::now());
    if (!wait) {
        return std::nullopt;
    }
    return std::min(*wait, kLongestRetryAfter);
}

// Takes the next task of a queue with its row's URL; false when the queue is empty.
bool TakeTask(LinkTableState& state, std::deque<LookupTask>& queue, uint32_t& id,
              std::string& url) {
    std::lock_guard lock(state.QueueLock);
    while (!queue.empty()) {
        id = queue.front().id;
        queue.pop_front();
        url = state.LinkRecords.UrlOf(id);
        if (!url.empty()) {
            return true;
        }
    }
    return false;
}

class TitleSource final : public engine::TransferSource {
  public:
    TitleSource(LinkTableState& state, const Endpoints& endpoints, const LookupRunInputs& inputs,
                LookupProgress& progress)
        : state_(state),
          endpoints_(endpoints),
          settings_(inputs.settings),
          slots_(inputs.titleSlots),
          trust_(endpoints.caFile),
          progress_(progress) {
        settings_.titlesPerHost = std::clamp(settings_.titlesPerHost, 1, kMaxTitlesPerHost);
    }

    std::optional<LoopRequest> Next(LoopClock::time_point now,
                                    LoopClock::time_point& wakeAt) override {
        while (inFlight_ < slots_) {
            Host* host = nullptr;
            Task task;
            if (!Choose(now, wakeAt, host, task)) {
                return std::nullopt;
            }
            if (std::optional<LoopRequest> request = Start(*host, std::move(task))) {
                return request;
            }
        }
        return std::nullopt;
    }

    void Finished(uint64_t tag, TransferReply reply) override {
        auto node = flying_.extract(tag);
        Flying& flying = node.mapped();
        Host& host = *flying.host;
        --host.inFlight;
        --inFlight_;
        if (WasStopped(reply)) {
            return;
        }
        Task& task = flying.task;
        ++task.attempts;
        if (CouldNotConnect(reply)) {
            Refuse(host, reply.failure);
        }
        const std::optional<std::chrono::seconds> wait = RetryAfter(reply);
        if (wait) {
            host.notBefore = LoopClock::now() + *wait;
        }
        WebRequestArgs args = TitleRequestArgs(endpoints_, task.url, settings_.userAgent);
        std::string headers;
        args.responseHeaders = &headers;
        const std::string body = WebReplyOf(args, std::move(reply));
        const bool refused = !host.refusedWhy.empty();
        if ((wait || body.empty()) && task.attempts < kTitleAttempts && !refused) {
            Queue(host, std::move(task), true);
            return;
        }
        // A page that came before its host was found unreachable keeps its title.
        Write(task.id, body.empty() && refused ? host.refusedWhy : TitleOfPage(body, headers));
    }

    bool Exhausted() const override { return inFlight_ == 0 && buffered_ == 0 && tableEmpty_; }

    // After a stop: the tasks taken ahead go back to the front of the queue, untouched.
    void ReturnUntaken() {
        std::lock_guard lock(state_.QueueLock);
        for (auto& [name, host] : hosts_) {
            for (auto task = host.waiting.rbegin(); task != host.waiting.rend(); ++task) {
                state_.TitleQueue.push_front({task->id});
            }
            host.waiting.clear();
        }
        buffered_ = 0;
    }

  private:
    struct Task {
        uint32_t id = 0;
        std::string url;
        int attempts = 0;
    };
    struct Host {
        std::deque<Task> waiting;
        int inFlight = 0;
        LoopClock::time_point notBefore;
        std::string refusedWhy;  // the rows' text once the host could not be reached
        bool inRing = false;
    };
    struct Flying {
        Host* host;
        Task task;
    };

    bool Ready(const Host& host, LoopClock::time_point now, LoopClock::time_point& wakeAt) const {
        if (host.notBefore > now) {
            wakeAt = std::min(wakeAt, host.notBefore);
            return false;
        }
        return host.inFlight < settings_.titlesPerHost;
    }

    // The next task that may go out now: first from the hosts that wait, then from the table.
    bool Choose(LoopClock::time_point now, LoopClock::time_point& wakeAt, Host*& chosen,
                Task& task) {
        for (size_t looks = ring_.size(); looks > 0; --looks) {
            Host* host = ring_.front();
            ring_.pop_front();
            if (host->waiting.empty()) {
                host->inRing = false;
                continue;
            }
            ring_.push_back(host);
            if (Ready(*host, now, wakeAt)) {
                task = std::move(host->waiting.front());
                host->waiting.pop_front();
                --buffered_;
                chosen = host;
                return true;
            }
        }
        while (buffered_ < kLookahead && !tableEmpty_) {
            if (!TakeTask(state_, state_.TitleQueue, task.id, task.url)) {
                tableEmpty_ = true;
                break;
            }
            task.attempts = 0;
            Host& host = hosts_[UrlHost(task.url)];
            if (!host.refusedWhy.empty()) {
                Write(task.id, host.refusedWhy);
            } else if (Ready(host, now, wakeAt)) {
                chosen = &host;
                return true;
            } else {
                Queue(host, std::move(task), false);
            }
        }
        return false;
    }

    void Queue(Host& host, Task task, bool first) {
        if (first) {
            host.waiting.push_front(std::move(task));
        } else {
            host.waiting.push_back(std::move(task));
        }
        ++buffered_;
        if (!host.inRing) {
            host.inRing = true;
            ring_.push_back(&host);
        }
    }

    std::optional<LoopRequest> Start(Host& host, Task task) {
        std::optional<engine::TransferRequest> request =
            TransferOf(TitleRequestArgs(endpoints_, task.url, settings_.userAgent), trust_);
        if (!request) {
            Write(task.id, TitleOfPage({}, {}));  // no request can be made of the URL
            return std::nullopt;
        }
        ++host.inFlight;
        ++inFlight_;
        ++progress_.titleFetches;
        const uint64_t tag = nextTag_++;
        flying_.emplace(tag, Flying{&host, std::move(task)});
        return LoopRequest{std::move(*request), tag};
    }

    // The host's rows that wait get the reason now; those still in the table as they come.
    void Refuse(Host& host, const std::string& failure) {
        if (host.refusedWhy.empty()) {
            host.refusedWhy = UnreachableHostText(failure);
        }
        for (const Task& task : host.waiting) {
            Write(task.id, host.refusedWhy);
        }
        buffered_ -= host.waiting.size();
        host.waiting.clear();
    }

    void Write(uint32_t id, const std::string& title) {
        state_.LinkRecords.SetTitle(id, title);
        ++progress_.titlesDone;
    }

    LinkTableState& state_;
    const Endpoints& endpoints_;
    LookupSettings settings_;
    int slots_;
    TrustFile trust_;
    LookupProgress& progress_;
    std::unordered_map<std::string, Host> hosts_;  // nodes stay put: the ring points at them
    std::deque<Host*> ring_;                       // hosts with waiting tasks, in turn
    std::unordered_map<uint64_t, Flying> flying_;
    uint64_t nextTag_ = 0;
    int inFlight_ = 0;
    size_t buffered_ = 0;
    bool tableEmpty_ = false;
};

// Rows the rank source answers from its cache in one turn of the loop.
constexpr size_t kCachedRowsPerTurn = 512;

// One rank question per host: the rows of a host asked for already wait for its answer.
class RankSource final : public engine::TransferSource {
  public:
    RankSource(LinkTableState& state, const Endpoints& endpoints, RankCache& cache,
               const LookupRunInputs& inputs, LookupProgress& progress)
        : state_(state),
          endpoints_(endpoints),
          cache_(cache),
          userAgent_(inputs.settings.userAgent),
          slots_(inputs.rankSlots),
          trust_(endpoints.caFile),
          progress_(progress) {}

    std::optional<LoopRequest> Next(LoopClock::time_point now,
                                    LoopClock::time_point& wakeAt) override {
        // Rows answered from the cache need no transfer: a turn answers a slice of them and
        // comes back at once, so a stop (and the other source) is looked at in between.
        size_t answered = 0;
        while (inFlight_ < slots_) {
            if (answered == kCachedRowsPerTurn) {
                wakeAt = now;
                return std::nullopt;
            }
            if (!again_.empty()) {
                std::string host = std::move(again_.front());
                again_.pop_front();
                if (std::optional<LoopRequest> request = Ask(host)) {
                    return request;
                }
                continue;
            }
            uint32_t id = 0;
            std::string url;
            if (!TakeTask(state_, state_.RankQueue, id, url)) {
                tableEmpty_ = true;
                return std::nullopt;
            }
            std::string host = UrlHost(url);
            std::string rank;
            if (host.empty() || cache_.Lookup(host, rank)) {
                Write(id, rank);  // no host to ask for: a URL the parser refuses gets no rank
                ++answered;
                continue;
            }
            const auto [waiting, first] = waiting_.try_emplace(host);
            waiting->second.rows.push_back(id);
            if (first) {
                if (std::optional<LoopRequest> request = Ask(host)) {
                    return request;
                }
            }
        }
        return std::nullopt;
    }

    void Finished(uint64_t tag, TransferReply reply) override {
        auto node = flying_.extract(tag);
        const std::string& host = node.mapped();
        --inFlight_;
        if (WasStopped(reply)) {
            return;  // not stored: the host was not really asked
        }
        const std::string text =
            BytesToText(WebReplyOf(RankRequestArgs(endpoints_, host), std::move(reply)));
        Waiting& waiting = waiting_[host];
        if (text.empty() && ++waiting.attempts < kRankAttempts) {
            again_.push_back(host);
            return;
        }
        // An empty answer is kept too, so that the host is not asked for again.
        const std::string rank = RankOfReply(text);
        cache_.Store(host, rank);
        for (const uint32_t id : waiting.rows) {
            Write(id, rank);
        }
        waiting_.erase(host);
    }

    bool Exhausted() const override { return inFlight_ == 0 && again_.empty() && tableEmpty_; }

    // After a stop: the rows that wait for an answer go back to the front of the queue.
    void ReturnUntaken() {
        std::lock_guard lock(state_.QueueLock);
        for (auto& [host, waiting] : waiting_) {
            for (auto id = waiting.rows.rbegin(); id != waiting.rows.rend(); ++id) {
                state_.RankQueue.push_front({*id});
            }
        }
        waiting_.clear();
        again_.clear();
    }

  private:
    struct Waiting {
        std::vector<uint32_t> rows;
        int attempts = 0;
    };

    std::optional<LoopRequest> Ask(const std::string& host) {
        std::optional<engine::TransferRequest> request =
            TransferOf(RankRequestArgs(endpoints_, host, userAgent_), trust_);
        if (!request) {
            for (const uint32_t id : waiting_[host].rows) {
                Write(id, {});
            }
            waiting_.erase(host);
            return std::nullopt;
        }
        ++inFlight_;
        const uint64_t tag = nextTag_++;
        flying_.emplace(tag, host);
        return LoopRequest{std::move(*request), tag};
    }

    // An empty answer shows as an empty cell and sorts as rank 0.
    void Write(uint32_t id, const std::string& rank) {
        state_.LinkRecords.SetRank(id, rank.empty() ? kRankEmpty : TextToInt(rank));
        ++progress_.ranksDone;
    }

    LinkTableState& state_;
    const Endpoints& endpoints_;
    RankCache& cache_;
    std::string userAgent_;
    int slots_;
    TrustFile trust_;
    LookupProgress& progress_;
    std::unordered_map<std::string, Waiting> waiting_;  // hosts asked for, and their rows
    std::deque<std::string> again_;                     // hosts to ask once more
    std::unordered_map<uint64_t, std::string> flying_;
    uint64_t nextTag_ = 0;
    int inFlight_ = 0;
    bool tableEmpty_ = false;
};

// Fills the queue with every row; its size is the kind's total.
int FillQueue(LinkTableState& state, std::deque<LookupTask>& queue, std::atomic<bool>& done) {
    std::lock_guard lock(state.QueueLock);
    const auto rows = static_cast<uint32_t>(state.LinkRecords.RecordTotal());
    std::deque<LookupTask>().swap(queue);
    for (uint32_t id = 0; id < rows; ++id) {
        queue.push_back({id});
    }
    done.store(false);
    return static_cast<int>(rows);
}

}  // namespace

std::string UnreachableHostText(const std::string& failure) {
    return Gb18030(u8"无法连接该网站，本次查询不再访问：") + failure;
}

LookupProgress RunLookups(LinkTableState& state, const Endpoints& endpoints, RankCache& rankCache,
                          const LookupRunInputs& inputs, const std::stop_token& stop) {
    LookupProgress progress;
    std::vector<engine::TransferSource*> sources;
    std::optional<TitleSource> titles;
    std::optional<RankSource> ranks;
    if (inputs.titles && inputs.titleSlots > 0) {
        progress.titlesTotal = FillQueue(state, state.TitleQueue, state.TitlesDone);
        sources.push_back(&titles.emplace(state, endpoints, inputs, progress));
    }
    if (inputs.ranks && inputs.rankSlots > 0) {
        progress.ranksTotal = FillQueue(state, state.RankQueue, state.RanksDone);
        sources.push_back(&ranks.emplace(state, endpoints, rankCache, inputs, progress));
    }
    if (!sources.empty()) {
        engine::LoopOptions options;
        options.stop = stop;
        if (inputs.progress) {
            options.tick = [&] { inputs.progress(progress); };
        }
        engine::RunTransferLoop(sources, options);
    }
    if (titles) {
        titles->ReturnUntaken();
    }
    if (ranks) {
        ranks->ReturnUntaken();
    }
    state.TitlesDone.store(true);
    state.RanksDone.store(true);
    return progress;
}

}  // namespace brevink
