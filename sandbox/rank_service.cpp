// The rank service (HTTP): "/ajaxAction/baidurank.php?queryurl=HOST" answers "RANK#...".
#include <string>

#include "sandbox/link_pages.h"
#include "sandbox/reply.h"
#include "sandbox/service_context.h"

namespace sandbox {

void AddRankRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/ajaxAction/baidurank.php", [&context](const httplib::Request& req,
                                                       httplib::Response& res) {
        // The query value is the record key as given, without the BareHost step the platform
        // applies. The fault is taken with page 0, and RankReply builds the body whatever the
        // host.
        const std::string host = req.get_param_value("queryurl");
        Record record = RecordOf(req, "rank", host);
        const auto fault = TakeFault(context, "rank", 0, record.notes);
        context.recorder.Add(std::move(record));
        Deliver(req, res, {200, RankReply(host), "text/plain; charset=utf-8", {}}, fault, context);
    });
}

}  // namespace sandbox
