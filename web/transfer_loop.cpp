#include "web/transfer_loop.h"

#include <curl/curl.h>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

#include "web/curl_engine.h"
#include "web/curl_hop.h"

namespace brevink::engine {

namespace {

using std::chrono::milliseconds;

// How long one wait for the network lasts at most before the sources and the limits are
// looked at again (a stop request wakes it at once).
constexpr milliseconds kPollCap{100};

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyFree>;

struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One request on its way: its hops one after the other on one easy handle.
struct Flight {
    Flight(TransferSource& from, LoopRequest handed, EasyHandle handle, CURLM* multi)
        : source(from),
          tag(handed.tag),
          request(std::move(handed.request)),
          easy(std::move(handle)),
          chain(request),
          call(request, easy.get(), multi) {}

    TransferSource& source;
    uint64_t tag;
    TransferRequest request;
    EasyHandle easy;
    HopChain chain;
    CurlCall call;         // declared after the handle: it lets go of the handle first
    std::string place;     // the server place held while a hop runs; empty: none
    bool running = false;  // on the multi handle; else waiting for a place
};

class Loop final {
  public:
    Loop(std::span<TransferSource* const> sources, const LoopOptions& options, CURLM* multi)
        : sources_(sources), options_(options), multi_(multi) {}

    void Run() {
        const std::stop_callback wake(options_.stop, [this] { curl_multi_wakeup(multi_); });
        auto nextTick = LoopClock::now() + options_.tickEvery;
        while (!options_.stop.stop_requested()) {
            auto wakeAt = LoopClock::now() + kPollCap;
            TakeNewRequests(wakeAt);
            TakePlaces();
            if (flights_.empty() && AllExhausted()) {
                break;
            }
            Turn(wakeAt);
            if (options_.tick && LoopClock::now() >= nextTick) {
                options_.tick();
                nextTick = LoopClock::now() + options_.tickEvery;
            }
        }
        EndAll();
    }

  private:
    using Flights = std::list<Flight>;

    bool AllExhausted() const {
        return std::all_of(sources_.begin(), sources_.end(),
                           [](const TransferSource* source) { return source->Exhausted(); });
    }

    EasyHandle TakeEasy() {
        if (spare_.empty()) {
            return EasyHandle(curl_easy_init());
        }
        EasyHandle easy = std::move(spare_.back());
        spare_.pop_back();
        return easy;
    }

    void TakeNewRequests(LoopClock::time_point& wakeAt) {
        for (TransferSource* source : sources_) {
            const auto now = LoopClock::now();
            while (std::optional<LoopRequest> next = source->Next(now, wakeAt)) {
                Launch(*source, std::move(*next));
            }
        }
    }

    void Launch(TransferSource& source, LoopRequest handed) {
        handed.request.stop = options_.stop;
        EasyHandle easy = TakeEasy();
        if (!easy) {
            source.Finished(handed.tag, TransferReply{});
            return;
        }
        Flight& flight = flights_.emplace_back(source, std::move(handed), std::move(easy), multi_);
        if (std::optional<TransferReply> refused = flight.chain.Refused()) {
            Deliver(std::prev(flights_.end()), std::move(*refused));
            return;
        }
        NextHop(std::prev(flights_.end()));
    }

    void NextHop(Flights::iterator it) {
        if (std::optional<TransferReply> end = it->chain.Prepare()) {
            Deliver(it, std::move(*end));
            return;
        }
        curl_easy_setopt(it->easy.get(), CURLOPT_PRIVATE, &*it);
        TryStart(it);
    }

    // Sends the hop when its server has a free place; otherwise it waits for one.
    void TryStart(Flights::iterator it) {
        if (!TryTakeServerPlace(it->chain.ServerKey())) {
            it->running = false;
            return;
        }
        it->place = it->chain.ServerKey();
        if (!it->call.Begin(it->chain.Current())) {
            ReturnPlace(*it);
            Deliver(it, TransferReply{});
            return;
        }
        it->running = true;
    }

    void TakePlaces() {
        for (auto it = flights_.begin(); it != flights_.end();) {
            const auto next = std::next(it);
            if (!it->running) {
                TryStart(it);
            }
            it = next;
        }
    }

    static void ReturnPlace(Flight& flight) {
        if (!flight.place.empty()) {
            ReturnServerPlace(flight.place);
            flight.place.clear();
        }
    }

    // A hop has ended: the next hop of a redirect, or the reply goes to its source.
    void Land(Flights::iterator it, CURLcode result) {
        it->running = false;
        TransferReply reply = it->call.Finish(result);
        ReturnPlace(*it);
        const bool redirected =
            reply.outcome == TransferOutcome::Complete && reply.status >= 300 && reply.status < 400;
        if (it->chain.Follow(reply, redirected ? it->call.RedirectUrl() : std::string())) {
            NextHop(it);
            return;
        }
        Deliver(it, std::move(reply));
    }

    void Deliver(Flights::iterator it, TransferReply reply) {
        TransferSource& source = it->source;
        const uint64_t tag = it->tag;
        EasyHandle easy = std::move(it->easy);
        flights_.erase(it);  // the call lets go of the handle before it is kept for later
        spare_.push_back(std::move(easy));
        source.Finished(tag, std::move(reply));
    }

    // One look at the network: finished hops land, hops over a limit are ended, then a wait
    // until something happens, the next limit or `wakeAt`.
    void Turn(LoopClock::time_point wakeAt) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        bool landed = false;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Flight* flight = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &flight);
            const CURLcode result = message->data.result;
            Land(Find(flight), result);
            landed = true;
        }
        const auto now = LoopClock::now();
        if (now >= nextLook_) {
            landed = LookAtLimits(now) || landed;
        }
        wakeAt = std::min(wakeAt, nextLook_);
        // A landed request leaves room for the next one: the sources are asked at once.
        if (landed || options_.stop.stop_requested()) {
            return;
        }
        const auto wait = std::chrono::ceil<milliseconds>(wakeAt - LoopClock::now());
        const auto waitMs = std::clamp(wait, milliseconds(0), kPollCap);
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs.count()), nullptr);
    }

    // Ends the hops over a time limit. The limits are looked at when the earliest one passes,
    // and at least every kPollCap (a hop's limits begin when it connects), not on every turn.
    bool LookAtLimits(LoopClock::time_point now) {
        bool landed = false;
        nextLook_ = now + kPollCap;
        for (auto it = flights_.begin(); it != flights_.end();) {
            const auto next = std::next(it);
            if (it->running) {
                if (it->call.EndIfDue(now)) {
                    Land(it, CURLE_ABORTED_BY_CALLBACK);
                    landed = true;
                } else if (const auto limit = it->call.NextLimit()) {
                    nextLook_ = std::min(nextLook_, *limit);
                }
            }
            it = next;
        }
        return landed;
    }

    Flights::iterator Find(const Flight* flight) {
        return std::find_if(flights_.begin(), flights_.end(),
                            [flight](const Flight& each) { return &each == flight; });
    }

    // A stop request: every request still on its way ends as stopped.
    void EndAll() {
        while (!flights_.empty()) {
            const auto it = flights_.begin();
            if (it->running) {
                it->call.EndIfDue(LoopClock::now());
                it->running = false;
                TransferReply reply = it->call.Finish(CURLE_ABORTED_BY_CALLBACK);
                ReturnPlace(*it);
                Deliver(it, std::move(reply));
            } else {
                Deliver(it, it->chain.Stopped());
            }
        }
    }

    std::span<TransferSource* const> sources_;
    const LoopOptions& options_;
    CURLM* multi_;
    Flights flights_;
    std::vector<EasyHandle> spare_;
    LoopClock::time_point nextLook_;  // when the time limits are looked at next
};

}  // namespace

bool RunTransferLoop(std::span<TransferSource* const> sources, const LoopOptions& options) {
    InitCurlOnce();
    const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!multi) {
        return false;
    }
    Loop(sources, options, multi.get()).Run();
    return true;
}

}  // namespace brevink::engine
