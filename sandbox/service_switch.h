#pragma once
// Stops and starts the sandbox's services one at a time ("the service is down": its port is
// closed and refuses connections), and tells replies that wait (a hang, a trickle, an endless
// page) to give up when a service or the whole sandbox stops.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sandbox/server_set.h"

namespace sandbox {

class ServiceSwitch final {
  public:
    explicit ServiceSwitch(ServerSet& servers) : servers_(servers) {}
    ServiceSwitch(const ServiceSwitch&) = delete;
    ServiceSwitch& operator=(const ServiceSwitch&) = delete;

    // Names a service (account, platform, rank, pages) and its servers; before any Set.
    void Add(const std::string& service, std::vector<httplib::Server*> servers);
    // Stops or starts one service; false for an unknown name or once the sandbox is stopping.
    bool Set(const std::string& service, bool running);
    bool StartAll();  // every stopped service runs again
    void StopAll();   // the end: every waiting reply gives up, every server stops

    // Changes whenever the service (or the sandbox) stops; a waiting reply of the service ends
    // when it has changed. 0 for an unknown service.
    long Generation(const std::string& service) const;

  private:
    struct Service {
        std::vector<httplib::Server*> servers;
        std::unique_ptr<std::atomic<long>> stops = std::make_unique<std::atomic<long>>(0);
    };
    ServerSet& servers_;
    std::map<std::string, Service> services_;  // filled before the servers start
    std::atomic<long> ends_{0};
};

}  // namespace sandbox
