#pragma once
// The engine's process-wide parts: libcurl set up once, the limit of connections at once to
// one server, the engine's own cookie store for requests that bring no cookie text; and its
// per-thread part, the libcurl handles that a thread's requests use one after the other.
#include <curl/curl.h>

#include <stop_token>
#include <string>

namespace brevink::engine {

inline constexpr int kConnectionsPerServer = 10;

// Sets libcurl up for the process; safe to call from any thread, any number of times.
void InitCurlOnce();

// The engine's own cookie store: a share handle whose cookies every cookie-less request
// reads and writes, locked for use from many threads at once.
CURLSH* EngineCookieStore();

// The calling thread's easy and multi handle, made at its first request and cleaned up when
// the thread ends; nullptr when libcurl could not make them. A request resets the easy
// handle before it sets its own options, so nothing of an earlier request's options carries
// over (connections do not either: every request closes its own).
struct ThreadHandles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
};
ThreadHandles* HandlesOfThisThread();

// Holds one of the kConnectionsPerServer places of a server ("host:port") while it lives;
// the constructor waits while all of them are taken, unless a stop is requested: then it
// holds none.
class ServerSlot final {
  public:
    ServerSlot(std::string server, const std::stop_token& stop);
    ~ServerSlot();
    ServerSlot(const ServerSlot&) = delete;
    ServerSlot& operator=(const ServerSlot&) = delete;

    bool Held() const { return held_; }

  private:
    std::string server_;
    bool held_;
};

// The same places for a caller that cannot wait: true when one was free and is now held;
// ReturnServerPlace gives it back.
bool TryTakeServerPlace(const std::string& server);
void ReturnServerPlace(const std::string& server);

}  // namespace brevink::engine
