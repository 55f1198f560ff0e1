#pragma once
// The sandbox's httplib servers: bound on loopback, each with a listen backlog and a thread
// pool large enough for 100 clients at once, run on threads of their own and stopped together.
#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sandbox {

class ServerSet final {
  public:
    ServerSet();
    ~ServerSet();
    ServerSet(const ServerSet&) = delete;
    ServerSet& operator=(const ServerSet&) = delete;

    // A new plain HTTP server with a pool of `threads` (0: the pool shared by the page hosts)
    // that waits `delayMs` before each reply (but those of the /sandbox/ paths).
    httplib::Server& AddHttp(size_t threads, int delayMs);
    // A new HTTPS server with the given identity (kept by the server), as AddHttp.
    httplib::Server& AddHttps(X509* cert, EVP_PKEY* key, size_t threads, int delayMs);

    // Binds `server` to host:port (port 0: a free one). Returns the port, or -1.
    int Bind(httplib::Server& server, const std::string& host, int port);
    // Binds the servers to the hosts, all on one port (0: a free one common to all hosts,
    // found by retrying). Returns the port, or -1.
    int BindAll(const std::vector<httplib::Server*>& servers, const std::vector<std::string>& hosts,
                int port);

    // Called for every request but those of the /sandbox/ paths as it comes in, before the
    // server's delay; set it before Start.
    void SetArrivalListener(std::function<void()> listener) { arrival_ = std::move(listener); }

    void Start();  // every bound server accepts from now on
    void Stop();   // stops every server and waits for the threads (also done on destruction)

    // Closes the servers' ports and waits until their requests in progress are answered;
    // Resume binds them again to the same addresses and ports. Both false once Stop has begun
    // (Resume also when a port cannot be bound again). Safe from any server's handler, as long
    // as it does not halt its own server.
    bool Halt(const std::vector<httplib::Server*>& servers);
    bool Resume(const std::vector<httplib::Server*>& servers);

  private:
    struct Entry;
    httplib::Server& Keep(std::unique_ptr<Entry> entry, size_t threads, int delayMs);
    Entry* Find(const httplib::Server& server) const;
    static void Run(Entry& entry);

    std::function<void()> arrival_;
    std::unique_ptr<httplib::ThreadPool> sharedPool_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::mutex mutex_;  // Halt, Resume and the start of Stop
    bool stopped_ = false;
};

}  // namespace sandbox
