/*
 * Runs the sandbox's plain and TLS httplib servers, each wrapped in LoopbackServer so the set can
 * reach its listening socket. Keep gives each server its task queue (an own pool, or SharedQueue
 * over one shared pool), socket options, and a pre-routing hook for the arrival count and reply
 * delay. The calls go in order: Add, then Bind or BindAll, then Start, which raises the backlog
 * and starts one listen thread per bound server. Halt and Resume stop and rebind chosen servers,
 * and Stop ends everything for good.
 */
#include "sandbox/server_set.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace sandbox {
namespace {

constexpr int kBacklog = 1024;          // the library's 5 makes 100 clients at once stall
constexpr size_t kSharedThreads = 192;  // page hosts: 100 title workers with a delay each

class SocketAccess {
  public:
    virtual ~SocketAccess() = default;
    virtual int ListeningSocket() const = 0;
    virtual void CloseSocket() = 0;
};

template <class Base>
class LoopbackServer final : public Base, public SocketAccess {
  public:
    using Base::Base;
    // `svr_sock_` is the library's own listening socket, reached through the Base class.
    int ListeningSocket() const override { return this->svr_sock_; }
    void CloseSocket() override {
        // The exchange makes closing idempotent: a second call sees INVALID_SOCKET and does
        // nothing.
        const int sock = this->svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET)
            ::close(sock);
    }
};

// Hands a server's connections to the pool shared by all page hosts; the set shuts that pool
// down itself once every server has stopped.
class SharedQueue final : public httplib::TaskQueue {
  public:
    explicit SharedQueue(httplib::ThreadPool& pool) : pool_(pool) {}
    void enqueue(std::function<void()> fn) override { pool_.enqueue(std::move(fn)); }
    // A no-op, so one server stopping never shuts the pool the others still use; ServerSet::Stop
    // shuts it.
    void shutdown() override {}

  private:
    httplib::ThreadPool& pool_;
};

// SO_REUSEADDR only: SO_REUSEPORT (which the library's defaults may set) would let two
// sandboxes share a port.
void ReuseAddressOnly(socket_t sock) {
    // This replaces the library's socket-option callback wholesale, so only SO_REUSEADDR is set.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

// `socket` points into the same object `server` owns. `bound`, `host` and `port` record a
// successful BindAll for Resume.
struct ServerSet::Entry {
    std::unique_ptr<httplib::Server> server;
    SocketAccess* socket = nullptr;
    bool bound = false;
    std::string host;  // where it was bound
    int port = 0;
    std::thread thread;
};

ServerSet::ServerSet() = default;

ServerSet::~ServerSet() {
    Stop();
}

httplib::Server& ServerSet::AddHttp(size_t threads, int delayMs) {
    auto entry = std::make_unique<Entry>();
    auto server = std::make_unique<LoopbackServer<httplib::Server>>();
    entry->socket = server.get();
    entry->server = std::move(server);
    return Keep(std::move(entry), threads, delayMs);
}

httplib::Server& ServerSet::AddHttps(X509* cert, EVP_PKEY* key, size_t threads, int delayMs) {
    auto entry = std::make_unique<Entry>();
    auto server = std::make_unique<LoopbackServer<httplib::SSLServer>>(cert, key);
    entry->socket = server.get();
    entry->server = std::move(server);
    return Keep(std::move(entry), threads, delayMs);
}

httplib::Server& ServerSet::Keep(std::unique_ptr<Entry> entry, size_t threads, int delayMs) {
    httplib::Server& server = *entry->server;
    // The shared pool is created at the first server asking for it. Each such server's
    // new_task_queue then returns a fresh SharedQueue over that one pool.
    if (threads == 0) {
        if (!sharedPool_)
            sharedPool_ = std::make_unique<httplib::ThreadPool>(kSharedThreads);
        httplib::ThreadPool* pool = sharedPool_.get();
        server.new_task_queue = [pool] { return new SharedQueue(*pool); };
    } else {
        server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }
    server.set_socket_options(ReuseAddressOnly);
    server.set_tcp_nodelay(true);  // replies go out in two writes; no waiting for an ACK
    // Idle keep-alive connections close after one second.
    server.set_keep_alive_timeout(1);
    server.set_pre_routing_handler(
        [this, delayMs](const httplib::Request& req, httplib::Response&) {
            // /sandbox/ paths skip the arrival count and the delay. Both branches return
            // Unhandled, so the normal routes still answer.
            if (req.path.rfind("/sandbox/", 0) == 0) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            if (arrival_) {
                arrival_();
            }
            if (delayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    entries_.push_back(std::move(entry));
    return server;
}

ServerSet::Entry* ServerSet::Find(const httplib::Server& server) const {
    for (const auto& entry : entries_) {
        if (entry->server.get() == &server)
            return entry.get();
    }
    return nullptr;
}

int ServerSet::Bind(httplib::Server& server, const std::string& host, int port) {
    return BindAll({&server}, {host}, port);
}

int ServerSet::BindAll(const std::vector<httplib::Server*>& servers,
                       const std::vector<std::string>& hosts, int port) {
    if (servers.empty() || servers.size() != hosts.size())
        return -1;
    // With port 0, the first server picks a free port and the rest must bind that same port on
    // their hosts. If any fails, the bound ones are closed and a new free port is tried, up to 100
    // times. An explicit port gets a single attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int chosen = port != 0 ? (servers[0]->bind_to_port(hosts[0], port) ? port : -1)
                                     : servers[0]->bind_to_any_port(hosts[0]);
        // bind_to_any_port reports failure as a negative value.
        if (chosen <= 0)
            return -1;
        size_t bound = 1;
        while (bound < servers.size() && servers[bound]->bind_to_port(hosts[bound], chosen)) {
            ++bound;
        }
        if (bound == servers.size()) {
            for (size_t i = 0; i < servers.size(); ++i) {
                Entry* entry = Find(*servers[i]);
                entry->bound = true;
                entry->host = hosts[i];
                entry->port = chosen;
            }
            return chosen;
        }
        // Closing frees the partial set's ports before the next attempt.
        for (size_t i = 0; i < bound; ++i)
            Find(*servers[i])->socket->CloseSocket();
        if (port != 0)
            return -1;
    }
    return -1;
}

void ServerSet::Run(Entry& entry) {
    ::listen(entry.socket->ListeningSocket(), kBacklog);
    httplib::Server* server = entry.server.get();
    entry.thread = std::thread([server] { server->listen_after_bind(); });
}

void ServerSet::Start() {
    for (const auto& entry : entries_) {
        if (entry->bound)
            Run(*entry);
    }
    // stop() only reaches a server that has entered its accept loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const auto& entry : entries_) {
        while (entry->bound && !entry->server->is_running() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

bool ServerSet::Halt(const std::vector<httplib::Server*>& servers) {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    for (httplib::Server* server : servers) {
        Entry* entry = Find(*server);
        // Servers with no running thread (never started or already halted) are skipped, so halting
        // twice does nothing more.
        if (entry == nullptr || !entry->thread.joinable())
            continue;
        server->stop();
        entry->thread.join();
        // Only closes what stop left open, since CloseSocket ignores an already invalid socket.
        entry->socket->CloseSocket();
    }
    return true;
}

bool ServerSet::Resume(const std::vector<httplib::Server*>& servers) {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    bool all = true;
    for (httplib::Server* server : servers) {
        Entry* entry = Find(*server);
        // Skips unknown and unbound servers and those still running. A failed rebind makes the
        // result false but the other servers are still resumed.
        if (entry == nullptr || !entry->bound || entry->thread.joinable())
            continue;
        if (!server->bind_to_port(entry->host, entry->port)) {
            all = false;
            continue;
        }
        Run(*entry);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return all;
}

void ServerSet::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        // Set under the lock, so a Halt or Resume that follows returns false; the shutdown itself
        // runs outside the lock.
        stopped_ = true;
    }
    // Running servers are told to stop; bound servers with no thread only have their sockets
    // closed.
    for (const auto& entry : entries_) {
        if (entry->thread.joinable()) {
            entry->server->stop();
        } else {
            entry->socket->CloseSocket();
        }
    }
    // All servers are told to stop before any join, so their shutdowns overlap.
    for (const auto& entry : entries_) {
        if (entry->thread.joinable())
            entry->thread.join();
    }
    // The shared pool is shut last, after every server using it has joined, because
    // SharedQueue::shutdown does nothing.
    if (sharedPool_)
        sharedPool_->shutdown();
}

}  // namespace sandbox
