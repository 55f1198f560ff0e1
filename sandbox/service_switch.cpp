/*
 * Keeps each service's servers and a stop counter, and halts or resumes them through the shared
 * ServerSet. Generation adds the sandbox-wide end count to the service's own count, so either kind
 * of stop changes it.
 */
#include "sandbox/service_switch.h"

namespace sandbox {

void ServiceSwitch::Add(const std::string& service, std::vector<httplib::Server*> servers) {
    services_[service].servers = std::move(servers);
}

bool ServiceSwitch::Set(const std::string& service, bool running) {
    const auto found = services_.find(service);
    if (found == services_.end())
        return false;
    if (running)
        return servers_.Resume(found->second.servers);
    // The count rises before Halt, so Generation has already changed by the time the servers go
    // down.
    ++*found->second.stops;
    return servers_.Halt(found->second.servers);
}

bool ServiceSwitch::StartAll() {
    bool all = true;
    // Resume is called before the &&, so one failure does not skip the remaining services.
    for (const auto& [name, service] : services_)
        all = servers_.Resume(service.servers) && all;
    return all;
}

void ServiceSwitch::StopAll() {
    ++ends_;
    servers_.Stop();
}

long ServiceSwitch::Generation(const std::string& service) const {
    const auto found = services_.find(service);
    return ends_.load() + (found == services_.end() ? 0 : found->second.stops->load());
}

}  // namespace sandbox
