// The account service (HTTPS): login token, captcha code, captcha image and the login form.
#include <string>

#include "sandbox/png_image.h"
#include "sandbox/reply.h"
#include "sandbox/service_context.h"
#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

// The form fields in the order the client sends them.
const char* const kLoginFields[] = {"staticpage", "charset",  "token",          "tpl",
                                    "apiver",     "tt",       "codestring",     "safeflg",
                                    "u",          "isPhone",  "quick_user",     "loginmerge",
                                    "logintype",  "splogin",  "username",       "password",
                                    "verifycode", "mem_pass", "ppui_logintime", "callback"};

// The JSONP wrapper name comes from the query's "callback"; an absent or empty one gives
// `fallback`.
std::string Callback(const httplib::Request& req, const char* fallback) {
    const std::string name = req.get_param_value("callback");
    return name.empty() ? fallback : name;
}

const char kScript[] = "text/javascript; charset=utf-8";

// Issues and remembers a fresh token, records it, and answers with a script that hands the token
// to the callback along with three new random cookies.
void TokenReply(const httplib::Request& req, httplib::Response& res, ServiceContext& context) {
    const std::string token = context.accounts.IssueToken();
    Record record = RecordOf(req, "token", "");
    record.notes.emplace_back("token", token);
    // Must come before the move on the next line, which leaves `record` empty.
    const auto fault = TakeFault(context, "token", 0, record.notes);
    context.recorder.Add(std::move(record));
    Reply reply;
    reply.headers = {{"Set-Cookie", "BAIDUID=" + RandomHex(32) + ":FG=1; max-age=31536000; path=/"},
                     {"Set-Cookie", "UBI=fi_" + RandomHex(24) + "; path=/; httponly"},
                     {"Set-Cookie", "PASSID=" + RandomHex(6) + "; path=/; httponly"}};
    reply.contentType = kScript;
    // With no callback parameter the body starts "bd__cbs__({"errInfo"...". The token is the only
    // value that changes between replies.
    reply.body = Callback(req, "bd__cbs__") +
                 "({\"errInfo\":{ \"no\": \"0\" }, \"data\": { "
                 "\"rememberedUserName\" : \"\", \"codeString\" : \"\", "
                 "\"token\" : \"" +
                 token +
                 "\", \"cookie\" : \"1\", \"usernametype\":\"\", "
                 "\"spLogin\" : \"rate\", \"disable\":\"\", "
                 "\"loginrecord\":{ \"email\":[ ], \"phone\":[ ] } }})";
    Deliver(req, res, std::move(reply), fault, context);
}

void CaptchaCodeReply(const httplib::Request& req, httplib::Response& res,
                      ServiceContext& context) {
    const std::string code = context.accounts.IssueCaptcha();
    Record record = RecordOf(req, "captcha-code", "");
    record.notes.emplace_back("code", code);
    // The expected digits sit beside the code in the record, so whoever reads the recorder can
    // answer the captcha. `code` is never empty here, so no fallback applies.
    record.notes.emplace_back("answer", context.accounts.CaptchaText(code));
    // "1" only when the query's token was issued by IssueToken; an absent token is looked up as
    // "".
    record.notes.emplace_back(
        "token-known", context.accounts.KnowsToken(req.get_param_value("token")) ? "1" : "0");
    const auto fault = TakeFault(context, "captcha-code", 0, record.notes);
    context.recorder.Add(std::move(record));
    std::string body = Callback(req, "bd__cbs__") +
                       "({\"errInfo\":{ \"no\": \"0\" }, \"data\": { \"verifyStr\" : \"" + code +
                       "\", \"verifySign\" : \"\" }})";
    Deliver(req, res, {200, std::move(body), kScript, {}}, fault, context);
}

void CaptchaImageReply(const httplib::Request& req, httplib::Response& res,
                       ServiceContext& context) {
    // The code is the whole raw query after the first '?', unparsed: "/cgi-bin/genimage?jxGab"
    // gives "jxGab", and "?a=b" gives "a=b".
    const size_t query = req.target.find('?');
    const std::string code = query == std::string::npos ? "" : req.target.substr(query + 1);
    // An empty code is not passed on, because the store maps "" to the most recent captcha; a bare
    // request gets the 404 instead.
    const std::string text = code.empty() ? "" : context.accounts.CaptchaText(code);
    Record record = RecordOf(req, "captcha-image", "");
    const auto fault = TakeFault(context, "captcha-image", 0, record.notes);
    context.recorder.Add(std::move(record));
    // An unknown code also yields no text, so it gets an empty 404; a known one gets a PNG drawn
    // from its digits.
    Reply reply{404, "", "text/plain", {}};
    if (!text.empty())
        reply = {200, CaptchaPng(text), "image/png", {}};
    Deliver(req, res, std::move(reply), fault, context);
}

// The names of the form's fields joined by ",", so that a test can check their order.
std::string FieldNames(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Pairs ("u", …), ("tpl", …) give "u,tpl"; duplicates are kept, so a repeated field breaks the
    // match.
    std::string names;
    for (const auto& pair : pairs)
        names += (names.empty() ? "" : ",") + pair.first;
    return names;
}

std::string LoginPage(int errNo, const std::string& account) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n"
           "<script type=\"text/javascript\">\n"
           "var href = decodeURIComponent(\"https:\\/\\/127.0.0.1\\/v3Jump.html\")+\"?\";\n"
           "href += \"err_no=" +
           std::to_string(errNo) +
           "&callback=parent.bd__pcbs__1swx5s&codeString=&userName=" + PercentEncode(account) +
           "&phoneNumber=&mail=&hao123Param=&u=&tpl=mn&secstate=&gotourl=&authtoken=\";\n"
           "window.location.href = href;\n</script>\n</body></html>\n";
}

void LoginReply(const httplib::Request& req, httplib::Response& res, ServiceContext& context) {
    // The pairs are used only for the field names and their order; each value is read from the raw
    // body by FormValue.
    const auto pairs = FormPairs(req.body);
    LoginAttempt attempt;
    attempt.account = FormValue(req.body, "username");
    attempt.password = FormValue(req.body, "password");
    attempt.token = FormValue(req.body, "token");
    attempt.codeString = FormValue(req.body, "codestring");
    attempt.verifyCode = FormValue(req.body, "verifycode");
    // Login runs before the record is made, so its err_no and reason can be noted.
    const LoginOutcome outcome = context.accounts.Login(attempt);
    Record record = RecordOf(req, "login", attempt.account);
    record.notes.emplace_back("err_no", std::to_string(outcome.errNo));
    record.notes.emplace_back("reason", outcome.reason);
    record.notes.emplace_back("password", attempt.password);
    record.notes.emplace_back("fields", FieldNames(pairs));
    std::string expected;
    // The expected list is rebuilt on each request. "fields-as-expected" is "1" only for exactly
    // these names in this order, with none missing or extra.
    for (const char* name : kLoginFields)
        expected += (expected.empty() ? "" : ",") + std::string(name);
    record.notes.emplace_back("fields-as-expected", FieldNames(pairs) == expected ? "1" : "0");
    const auto fault = TakeFault(context, "login", 0, record.notes);
    context.recorder.Add(std::move(record));
    // The status is 200 even when login fails; the result travels as err_no in the redirect
    // script. Cookies are added only for the outcomes whose setCookies the store filled.
    Reply reply{200, LoginPage(outcome.errNo, attempt.account), "text/html; charset=utf-8", {}};
    for (const std::string& cookie : outcome.setCookies)
        reply.headers.emplace_back("Set-Cookie", cookie);
    Deliver(req, res, std::move(reply), fault, context);
}

}  // namespace

// The lambdas hold `context` by reference, so it must outlive the server. A GET or POST to these
// paths without the expected parameter gets a bare 404.
void AddAccountRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get("/v2/api/", [&context](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("getapi")) {
            TokenReply(req, res, context);
        } else {
            res.status = 404;
        }
    });
    server.Get("/v2/", [&context](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("reggetcodestr")) {
            CaptchaCodeReply(req, res, context);
        } else {
            res.status = 404;
        }
    });
    // No parameter is checked here: the captcha code is the whole query string.
    server.Get("/cgi-bin/genimage",
               [&context](const httplib::Request& req, httplib::Response& res) {
                   CaptchaImageReply(req, res, context);
               });
    server.Post("/v2/api/", [&context](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("login")) {
            LoginReply(req, res, context);
        } else {
            res.status = 404;
        }
    });
}

}  // namespace sandbox
