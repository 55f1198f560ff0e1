#pragma once
// Many requests at once on one thread: one libcurl multi handle drives every transfer that the
// sources hand in, each with the same options, limits, redirects and reply capture as
// RunTransfer, and the same places at a server.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>

#include "web/curl_transfer.h"

namespace brevink::engine {

using LoopClock = std::chrono::steady_clock;

struct LoopRequest {
    TransferRequest request;  // its own stop token is not looked at: the loop's is
    uint64_t tag = 0;         // the source's name for it, given back with the reply
};

// What the loop asks of a source, always on the loop's thread.
class TransferSource {
  public:
    virtual ~TransferSource() = default;
    // A request to start now, or nothing; when one may be ready later, moves `wakeAt` no
    // later than then. Asked again after every turn of the loop.
    virtual std::optional<LoopRequest> Next(LoopClock::time_point now,
                                            LoopClock::time_point& wakeAt) = 0;
    // The reply of a request it handed in (also "stopped" ones as the loop ends).
    virtual void Finished(uint64_t tag, TransferReply reply) = 0;
    // True once it will hand in nothing more.
    virtual bool Exhausted() const = 0;
};

struct LoopOptions {
    std::stop_token stop;        // ends every transfer at once and the loop
    std::function<void()> tick;  // optional; called every `tickEvery` while the loop runs
    std::chrono::milliseconds tickEvery{250};
};

// Runs until every source is exhausted and every reply given, or a stop request.
// False when libcurl's multi handle could not be made (nothing was sent).
bool RunTransferLoop(std::span<TransferSource* const> sources, const LoopOptions& options);

}  // namespace brevink::engine
