/*
 * Parses the command line into Options. Each option that takes a value maps to a Setter closure
 * that parses and range-checks the next argument and writes it into a field of the Options passed
 * to Setters; flags are set inline. The closures hold references into that Options, so the map
 * must not outlive it. Each failure returns false with a message followed by the usage text;
 * --help returns false with the usage text alone, so main can tell it apart.
 */
#include "sandbox/options.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <map>

#include "sandbox/fault_plan.h"

namespace sandbox {
namespace {

const char kUsage[] =
    "usage: brevink-sandbox [options]\n"
    "  --links N            links of the main site www.example-a.com (default 250)\n"
    "  --count-offset D     the main site reports N + D links (D may be negative)\n"
    "  --page-hosts N       linking pages on 127.0.1.1 .. 127.0.1.N (default 50, max 250)\n"
    "  --delay-ms D         wait D ms before every reply (benchmarks)\n"
    "  --delay SERVICE=D    the same for one service: account, platform, rank or pages\n"
    "  --seed S             seed of the generated data set (default 1)\n"
    "  --data FILE          read sites and links from FILE (see README.md)\n"
    "  --state-dir DIR      write the certificate (sandbox-ca.pem) into DIR\n"
    "  --endpoints-file F   also write the printed [Endpoints] section to F\n"
    "  --any-cookie         the platform treats every request as logged in\n"
    "  --hostile            also list the hostile site hostile.example\n"
    "  --risk               also list the demo site risk.example (spam and clean links)\n"
    "  --fault QUERY        a fault from the start, as /sandbox/fault takes it\n"
    "                       (e.g. detail=http-500&page=3); may be repeated\n"
    "  --account-port P, --platform-port P, --rank-port P, --pages-port P, --control-port P\n"
    "                       fixed ports (default 0: free ports, printed at start)\n";

// The whole string must be one decimal number within [low, high]. from_chars rejects a leading '+'
// or blank, ptr != end rejects "12x", and an empty string fails.
bool ParseInt(const char* text, long long low, long long high, long long& value) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && value >= low && value <= high;
}

// 600000 ms is ten minutes.
constexpr long long kMaxDelayMs = 600'000;

// "SERVICE=D" for one of the four services.
bool SetOneDelay(Options::Delays& delays, const std::string& text) {
    const size_t eq = text.find('=');
    const std::map<std::string, int*> services = {{"account", &delays.account},
                                                  {"platform", &delays.platform},
                                                  {"rank", &delays.rank},
                                                  {"pages", &delays.pages}};
    const auto service = services.find(text.substr(0, eq));
    long long value = 0;
    // eq == npos is tested first, so text + eq + 1 is never read for a text without '=', such as
    // "pages".
    if (eq == std::string::npos || service == services.end() ||
        !ParseInt(text.c_str() + eq + 1, 0, kMaxDelayMs, value)) {
        return false;
    }
    *service->second = static_cast<int>(value);
    return true;
}

using Setter = std::function<bool(const char*)>;

// The range check runs before the narrowing cast, so the cast is exact for the int-sized bounds
// used in Setters.
Setter IntSetter(int& field, long long low, long long high) {
    return [&field, low, high](const char* text) {
        long long value = 0;
        if (!ParseInt(text, low, high, value))
            return false;
        field = static_cast<int>(value);
        return true;
    };
}

Setter TextSetter(std::string& field) {
    return [&field](const char* text) {
        field = text;
        // An empty value counts as bad, so "--data ''" is rejected.
        return !field.empty();
    };
}

std::map<std::string, Setter> Setters(Options& o) {
    return {
        {"--links", IntSetter(o.links, 0, 10'000'000)},
        {"--count-offset", IntSetter(o.countOffset, -10'000'000, 10'000'000)},
        {"--page-hosts", IntSetter(o.pageHosts, 1, 250)},
        {"--delay-ms",
         [&o](const char* text) {
             long long value = 0;
             if (!ParseInt(text, 0, kMaxDelayMs, value))
                 return false;
             const int ms = static_cast<int>(value);
             o.delays = {ms, ms, ms, ms};
             return true;
         }},
        {"--delay", [&o](const char* text) { return SetOneDelay(o.delays, text); }},
        {"--seed",
         [&o](const char* text) {
             long long value = 0;
             // The range is exactly that of uint32_t, so the cast keeps the value.
             if (!ParseInt(text, 0, 0xFFFFFFFFLL, value))
                 return false;
             o.seed = static_cast<uint32_t>(value);
             return true;
         }},
        {"--data", TextSetter(o.dataFile)},
        {"--state-dir", TextSetter(o.stateDir)},
        {"--endpoints-file", TextSetter(o.endpointsFile)},
        {"--account-port", IntSetter(o.accountPort, 0, 65535)},
        {"--platform-port", IntSetter(o.platformPort, 0, 65535)},
        {"--rank-port", IntSetter(o.rankPort, 0, 65535)},
        {"--pages-port", IntSetter(o.pagesPort, 0, 65535)},
        {"--control-port", IntSetter(o.controlPort, 0, 65535)},
        {"--fault",
         [&o](const char* text) {
             Fault fault;
             std::string ignored;
             // The fault is parsed here only to check it; the raw text is stored, and Run parses
             // it again.
             if (!ParseFault(text, fault, ignored))
                 return false;
             o.faults.push_back(text);
             return true;
         }},
    };
}

}  // namespace

// Fields keep their defaults unless given. A repeated option replaces the earlier value, except
// --fault, which adds one more each time.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    const auto setters = Setters(options);
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            error = kUsage;
            return false;
        }
        if (name == "--any-cookie" || name == "--hostile" || name == "--risk") {
            (name == "--hostile" ? options.hostile
             : name == "--risk"  ? options.risk
                                 : options.anyCookie) = true;
            continue;
        }
        if (name == "--print-endpoints")
            continue;  // the endpoints are always printed
        const auto setter = setters.find(name);
        if (setter == setters.end()) {
            error = "unknown option " + name + "\n" + kUsage;
            return false;
        }
        // The value is always the next argument, even one starting with "--": "--data --hostile"
        // sets the data file to "--hostile". ++i then skips the consumed value.
        if (i + 1 >= argc || !setter->second(argv[i + 1])) {
            error = "bad or missing value for " + name + "\n" + kUsage;
            return false;
        }
        ++i;
    }
    return true;
}

}  // namespace sandbox
