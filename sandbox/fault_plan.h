#pragma once
// Faults a test asks for ("GET /sandbox/fault?detail=http-500&page=3", or --fault): which
// requests of one kind go wrong, and how (README.md lists targets and faults).
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

enum class FaultKind {
    None,         // clears the target's fault
    NotLoggedIn,  // the answer to a request without a session, whatever its cookie
    Refuse,       // JSON with a non-zero status member
    NoCount,      // valid JSON without count and page
    Html,         // HTTP 200 with an HTML error page
    HttpStatus,   // that HTTP status with an HTML error page
    Truncated,    // the first half of the normal body, as a complete reply
    Empty,        // HTTP 200 with an empty body
    Drop,         // the connection closed before any byte of the reply
    Cut,          // status line, headers and half the body, then the connection closed
    Hang,         // no reply for `ms`, then the normal one
    Trickle,      // the normal reply, one byte every `ms`
    Endless,      // the normal status and headers, then the body over and over, never ending
};

struct Fault {
    std::string target;  // a record kind: token, captcha-code, captcha-image, login, sites,
                         // detail, reject or rank
    std::string name;    // as asked: "http-500", "drop", ...
    FaultKind kind = FaultKind::None;
    int httpStatus = 0;  // HttpStatus
    long long page = 0;  // detail: only the requests for this page number (0: every page)
    long long nth = 0;   // only the nth request of the target since the fault was set (0: all)
    int ms = 0;          // Hang: how long; Trickle: the pause after each byte
};

// Reads "TARGET=FAULT[&page=K][&nth=K][&ms=D]"; false with a message for a bad one.
bool ParseFault(std::string_view query, Fault& fault, std::string& error);

class FaultPlan final {
  public:
    void Set(const Fault& fault);  // replaces the target's fault (FaultKind::None clears it)
    void ClearAll();
    // The fault that applies to this request of `target` (for `page`, 0 when it has none).
    // Every request of the target counts towards `nth`.
    std::optional<Fault> Take(const std::string& target, long long page);
    std::string Text() const;  // one line per fault in force: target, TAB, the fault's query

  private:
    struct Entry {
        Fault fault;
        long long seen = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace sandbox
