// The sandbox's own paths under /sandbox/ (on the control port, and on the platform's port as
// well): what was received, counters, a reset, ready-made sessions and captcha answers, the
// links a site delivers, faults, and services stopped and started again.
#include <string>

#include "sandbox/link_pages.h"
#include "sandbox/service_context.h"
#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

// Every reply of these routes is UTF-8 plain text unless the route sets another type.
void PlainText(httplib::Response& res, const std::string& text) {
    res.set_content(text, "text/plain; charset=utf-8");
}

// Sends a 400 with the reason on one line; used for fault queries and service names that do not
// parse.
void Refuse(httplib::Response& res, const std::string& why) {
    res.status = 400;
    PlainText(res, why + "\n");
}

// Records, account counters and every fault are cleared before any stopped service is started, so
// a 500 from StartAll still leaves those three cleared.
void Reset(ServiceContext& context, httplib::Response& res) {
    context.recorder.Reset();
    context.accounts.ResetCounters();
    context.faults.ClearAll();
    if (!context.services.StartAll()) {
        res.status = 500;
        PlainText(res, "a stopped service could not start again\n");
        return;
    }
    PlainText(res, "ok\n");
}

// Every link the site delivers, in order: a JSON array of {"url","anchor"} in UTF-8, or with
// format=lines one "url=...<TAB>anchor=..." line per link, both percent-encoded.
std::string ExpectedLinks(const DataSet& data, const Site& site, bool lines) {
    // With format=lines there is no bracket or separator, and each link ends with its own newline.
    // A site with nothing delivered gives "[]" and a newline as JSON, and an empty body as lines.
    std::string out = lines ? "" : "[";
    // The loop runs to site.delivered, not to links.size(), so generated sites, which hold no
    // links, are walked through LinkAt.
    for (long long i = 0; i < site.delivered; ++i) {
        const Link link = data.LinkAt(site, i);
        if (lines) {
            out +=
                "url=" + PercentEncode(link.url) + "\tanchor=" + PercentEncode(link.anchor) + "\n";
        } else {
            // Each object after the first is preceded by a comma and a newline, giving one object
            // per line.
            out += (i == 0 ? "{\"url\":\"" : ",\n{\"url\":\"") + JsonEscapeUtf8(link.url) +
                   "\",\"anchor\":\"" + JsonEscapeUtf8(link.anchor) + "\"}";
        }
    }
    return lines ? out : out + "]\n";
}

void Expected(const httplib::Request& req, httplib::Response& res, const DataSet& data) {
    const Site* site = data.FindByHost(BareHost(req.get_param_value("site")));
    if (site == nullptr) {
        res.status = 404;
        PlainText(res, "no such site\n");
        return;
    }
    // Any format other than lines, including none, gives JSON.
    const bool lines = req.get_param_value("format") == "lines";
    res.set_content(ExpectedLinks(data, *site, lines),
                    lines ? "text/plain; charset=utf-8" : "application/json; charset=utf-8");
}

void SetFault(const httplib::Request& req, httplib::Response& res, FaultPlan& faults) {
    // The raw query of the target is handed to ParseFault rather than the library's parsed
    // parameters; a request with no query at all just lists the faults in force.
    const size_t query = req.target.find('?');
    if (query == std::string::npos) {
        PlainText(res, faults.Text());
        return;
    }
    Fault fault;
    std::string error;
    if (!ParseFault(std::string_view(req.target).substr(query + 1), fault, error)) {
        Refuse(res, error);
        return;
    }
    faults.Set(fault);
    PlainText(res, "ok\n");
}

void Switch(const httplib::Request& req, httplib::Response& res, ServiceSwitch& services,
            bool running) {
    // Set returns false for a service name it does not know; the message lists the four names it
    // accepts.
    if (!services.Set(req.get_param_value("service"), running)) {
        Refuse(res, "service: account, platform, rank or pages");
        return;
    }
    PlainText(res, "ok\n");
}

}  // namespace

// The lambdas hold context by reference, so the context must outlive the server.
void AddControlRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/sandbox/requests",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   PlainText(res, context.recorder.RecordsText(req.get_param_value("kind")));
               });
    server.Get("/sandbox/counts", [&context](const httplib::Request&, httplib::Response& res) {
        PlainText(res, context.recorder.CountsText());
    });
    // Reset answers both GET and POST.
    server.Get("/sandbox/reset", [&context](const httplib::Request&, httplib::Response& res) {
        Reset(context, res);
    });
    server.Post("/sandbox/reset", [&context](const httplib::Request&, httplib::Response& res) {
        Reset(context, res);
    });
    server.Get("/sandbox/session", [&context](const httplib::Request& req, httplib::Response& res) {
        const std::string account = req.get_param_value("account");
        // An empty account parameter means the demo account. Empty cookie text means no such
        // account and is sent as a 404 with an empty body.
        const std::string cookies =
            context.accounts.SessionCookieText(account.empty() ? "demo" : account);
        if (cookies.empty())
            res.status = 404;
        PlainText(res, cookies);
    });
    server.Get("/sandbox/captcha", [&context](const httplib::Request& req, httplib::Response& res) {
        const std::string answer = context.accounts.CaptchaText(req.get_param_value("code"));
        // An unknown code gives an empty answer, which is sent as a 404.
        if (answer.empty())
            res.status = 404;
        PlainText(res, answer);
    });
    server.Get("/sandbox/title", [](const httplib::Request& req, httplib::Response& res) {
        PlainText(res, ExpectedTitle(req.get_param_value("url")));
    });
    server.Get("/sandbox/expected",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   Expected(req, res, context.data);
               });
    server.Get("/sandbox/fault", [&context](const httplib::Request& req, httplib::Response& res) {
        SetFault(req, res, context.faults);
    });
}

// Only on the control port: a server cannot stop itself from one of its own requests.
void AddSwitchRoutes(httplib::Server& server, ServiceContext& context) {
    // Passing false stops the named service and true starts it; both answer through Switch.
    server.Get("/sandbox/stop", [&context](const httplib::Request& req, httplib::Response& res) {
        Switch(req, res, context.services, false);
    });
    server.Get("/sandbox/start", [&context](const httplib::Request& req, httplib::Response& res) {
        Switch(req, res, context.services, true);
    });
}

}  // namespace sandbox
