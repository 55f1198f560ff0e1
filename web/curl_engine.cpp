#include "web/curl_engine.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <unordered_map>

namespace brevink::engine {

namespace {

// Places in use and waiters per server; an entry lives while either is above zero.
class ServerLimit final {
  public:
    // False when the wait ended by a stop request: no place is held.
    bool Acquire(const std::string& server, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        const auto it = entries_.try_emplace(server).first;
        Entry& entry = it->second;
        ++entry.waiting;
        const bool free =
            entry.freed.wait(lock, stop, [&] { return entry.inUse < kConnectionsPerServer; });
        --entry.waiting;
        const bool held = free && !stop.stop_requested();
        if (held) {
            ++entry.inUse;
        } else if (entry.inUse < kConnectionsPerServer) {
            entry.freed.notify_one();  // a wake-up meant for a place goes on to another waiter
        }
        Forget(it);
        return held;
    }

    bool TryAcquire(const std::string& server) {
        std::lock_guard lock(mutex_);
        Entry& entry = entries_[server];
        if (entry.inUse >= kConnectionsPerServer) {
            return false;
        }
        ++entry.inUse;
        return true;
    }

    void Release(const std::string& server) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(server);
        --it->second.inUse;
        it->second.freed.notify_one();
        Forget(it);
    }

  private:
    struct Entry {
        int inUse = 0;
        int waiting = 0;
        std::condition_variable_any freed;  // its waits also end on a stop request
    };
    using Entries = std::unordered_map<std::string, Entry>;

    void Forget(Entries::iterator it) {
        if (it->second.inUse == 0 && it->second.waiting == 0) {
            entries_.erase(it);
        }
    }

    std::mutex mutex_;
    Entries entries_;
};

// Kept for the life of the process and never torn down: a forgotten worker thread may still
// be inside a request while the program exits.
ServerLimit& TheServerLimit() {
    static ServerLimit* limit = new ServerLimit;
    return *limit;
}

std::array<std::mutex, CURL_LOCK_DATA_LAST>& ShareLocks() {
    static auto* locks = new std::array<std::mutex, CURL_LOCK_DATA_LAST>;
    return *locks;
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    ShareLocks()[data].lock();
}

void UnlockShare(CURL*, curl_lock_data data, void*) {
    ShareLocks()[data].unlock();
}

CURLSH* MakeCookieStore() {
    CURLSH* share = curl_share_init();
    if (share != nullptr) {
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    return share;
}

// One thread's handles, freed by the thread's end.
class OwnedHandles final {
  public:
    OwnedHandles() = default;
    ~OwnedHandles() {
        if (handles_.multi != nullptr) {
            curl_multi_cleanup(handles_.multi);
        }
        if (handles_.easy != nullptr) {
            curl_easy_cleanup(handles_.easy);
        }
    }
    OwnedHandles(const OwnedHandles&) = delete;
    OwnedHandles& operator=(const OwnedHandles&) = delete;

    // Makes what is missing (again after a failure).
    ThreadHandles* Get() {
        if (handles_.easy == nullptr) {
            handles_.easy = curl_easy_init();
        }
        if (handles_.multi == nullptr) {
            handles_.multi = curl_multi_init();
        }
        return handles_.easy != nullptr && handles_.multi != nullptr ? &handles_ : nullptr;
    }

  private:
    ThreadHandles handles_;
};

}  // namespace

ThreadHandles* HandlesOfThisThread() {
    InitCurlOnce();
    thread_local OwnedHandles handles;
    return handles.Get();
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLSH* EngineCookieStore() {
    InitCurlOnce();
    static CURLSH* store = MakeCookieStore();
    return store;
}

bool TryTakeServerPlace(const std::string& server) {
    return TheServerLimit().TryAcquire(server);
}

void ReturnServerPlace(const std::string& server) {
    TheServerLimit().Release(server);
}

ServerSlot::ServerSlot(std::string server, const std::stop_token& stop)
    : server_(std::move(server)), held_(TheServerLimit().Acquire(server_, stop)) {}

ServerSlot::~ServerSlot() {
    if (held_) {
        TheServerLimit().Release(server_);
    }
}

}  // namespace brevink::engine
