#pragma once
// A service's reply before it is sent, and the sending, which is where a fault that a test has
// asked for (fault_plan.h) takes the reply's place.
#include <httplib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/fault_plan.h"

namespace sandbox {

struct ServiceContext;

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. Set-Cookie
};

// Answers with `reply`, or with what `fault` makes of it. A fault that replaces the reply (html,
// http-NNN, empty) drops its headers too; one that spoils it on the way (truncated, cut, hang,
// trickle) keeps them. The faults a route answers itself (not-logged-in, refuse, no-count)
// leave the reply as it is.
void Deliver(const httplib::Request& req, httplib::Response& res, Reply reply,
             const std::optional<Fault>& fault, const ServiceContext& context);

// Takes the fault for this request of `target` and notes it on the record ("fault" note).
std::optional<Fault> TakeFault(ServiceContext& context, const std::string& target, long long page,
                               std::vector<std::pair<std::string, std::string>>& notes);

}  // namespace sandbox
