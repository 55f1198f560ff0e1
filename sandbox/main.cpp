// brevink-sandbox: a local stand-in for the account service, the webmaster platform, the rank
// service and the linking pages, on loopback only. Stops on SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sandbox/hostile_site.h"
#include "sandbox/risk_site.h"
#include "sandbox/server_set.h"
#include "sandbox/service_context.h"
#include "sandbox/tls_cert.h"

namespace sandbox {
namespace {

const char kLoopback[] = "127.0.0.1";

// Each port stays -1 until Bind returns the port in use; an option of 0 lets Bind pick a free one,
// and a negative return means failure.
struct Ports {
    int account = -1;
    int platform = -1;
    int rank = -1;
    int pages = -1;
    int control = -1;
};

// Signals are taken by sigwait in main; every thread started later inherits the mask. A stop
// signal that the parent ignored would be discarded, not queued, hence the default first.
sigset_t BlockStopSignals() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // This must happen before any server thread exists; Run calls it first, so every later thread
    // inherits the mask and only sigwait receives the stop signals.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // With SIGPIPE ignored, a client that closes mid-reply makes the write fail instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    return set;
}

// The same text goes to stdout and to the endpoints file. PortalHost and PlatformHost both name
// the platform server, and Ready=1 is the last line.
std::string EndpointsText(const Options& options, const Ports& ports, const std::string& caFile) {
    const std::string loopback = std::string(kLoopback) + ":";
    return "[Endpoints]\n"
           "AccountHost=" +
           loopback + std::to_string(ports.account) +
           "\n"
           "PortalHost=" +
           loopback + std::to_string(ports.platform) +
           "\n"
           "PlatformHost=" +
           loopback + std::to_string(ports.platform) +
           "\n"
           "RankHost=" +
           loopback + std::to_string(ports.rank) +
           "\n"
           "CaFile=" +
           caFile +
           "\n"
           "\n[Sandbox]\n"
           "ControlHost=" +
           loopback + std::to_string(ports.control) +
           "\n"
           "PagesPort=" +
           std::to_string(ports.pages) +
           "\n"
           "PageHosts=127.0.1.1-127.0.1." +
           std::to_string(options.pageHosts) +
           "\n"
           "Ready=1\n";
}

// Writing a temporary file and renaming it means a reader polling `path` sees either no file or
// the whole text. False means the write, the flush or the rename failed.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::string> PageHosts(int count) {
    std::vector<std::string> hosts;
    for (int i = 1; i <= count; ++i)
        hosts.push_back("127.0.1." + std::to_string(i));
    return hosts;
}

// Returns 1 so that Run can pass it on as the exit status; main uses 2 for bad options.
int Fail(const std::string& message) {
    std::fprintf(stderr, "brevink-sandbox: %s\n", message.c_str());
    return 1;
}

// A given directory is used as it is and never removed. Without one, mkdtemp makes a new
// directory, which the destructor removes by deleting the CA file and then the directory. Copying
// is deleted, so that removal happens only once.
class StateDir final {
  public:
    explicit StateDir(const std::string& given) : path_(given) {
        if (!path_.empty())
            return;
        char pattern[] = "/tmp/brevink-sandbox-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
            owned_ = true;
        }
    }
    ~StateDir() {
        if (!owned_)
            return;
        std::remove(CaFile().c_str());
        rmdir(path_.c_str());
    }
    StateDir(const StateDir&) = delete;
    StateDir& operator=(const StateDir&) = delete;
    bool Valid() const { return !path_.empty(); }
    std::string CaFile() const { return path_ + "/sandbox-ca.pem"; }

  private:
    std::string path_;
    bool owned_ = false;
};

// Order matters: signals are blocked before any thread starts, the page servers are bound before
// the data set is built because the data needs their port, routes are added before Start, and the
// endpoints are printed only after Start.
int Run(const Options& options) {
    const sigset_t stopSignals = BlockStopSignals();
    StateDir state(options.stateDir);
    if (!state.Valid())
        return Fail("cannot make a state directory");
    TlsIdentity identity;
    std::string error;
    if (!MakeTlsIdentity(state.CaFile(), identity, error))
        return Fail(error);

    ServerSet servers;
    Ports ports;
    std::vector<httplib::Server*> pageServers;
    for (int i = 0; i < options.pageHosts; ++i)
        pageServers.push_back(&servers.AddHttp(0, options.delays.pages));
    // All page servers share one port, each on its own 127.0.1.x address.
    ports.pages = servers.BindAll(pageServers, PageHosts(options.pageHosts), options.pagesPort);
    if (ports.pages < 0)
        return Fail("cannot bind the page hosts 127.0.1.x (port in use?)");

    DataSet data = DataSet::Generated(options, ports.pages);
    if (!options.dataFile.empty() &&
        !DataSet::FromFile(options.dataFile, ports.pages, data, error)) {
        return Fail(error);
    }
    // The hostile and risk sites are added after the generated or file data, on the same page port
    // and hosts.
    if (options.hostile)
        data.AddSite(HostileSite(ports.pages, options.pageHosts));
    if (options.risk)
        data.AddSite(RiskSite());
    AccountStore accounts;
    Recorder recorder;
    FaultPlan faults;
    for (const std::string& query : options.faults) {
        Fault fault;
        // The error is dropped because ParseOptions already rejected any --fault that ParseFault
        // could not parse.
        ParseFault(query, fault, error);  // checked with the options
        faults.Set(fault);
    }
    ServiceSwitch services(servers);
    ServiceContext context{options, data, accounts, recorder, faults, services};

    const Options::Delays& delays = options.delays;
    httplib::Server& account =
        servers.AddHttps(identity.cert.get(), identity.key.get(), 16, delays.account);
    httplib::Server& platform = servers.AddHttp(32, delays.platform);
    httplib::Server& rank = servers.AddHttp(32, delays.rank);
    httplib::Server& control = servers.AddHttp(8, 0);
    AddAccountRoutes(account, context);
    AddPlatformRoutes(platform, context);
    // The control routes are served by both the platform server and the control server.
    AddControlRoutes(platform, context);
    AddControlRoutes(control, context);
    AddSwitchRoutes(control, context);
    AddRankRoutes(rank, context);
    for (httplib::Server* server : pageServers)
        AddPageRoutes(*server, context);
    services.Add("account", {&account});
    services.Add("platform", {&platform});
    services.Add("rank", {&rank});
    // These names match the services that --delay accepts.
    services.Add("pages", pageServers);
    ports.account = servers.Bind(account, kLoopback, options.accountPort);
    ports.platform = servers.Bind(platform, kLoopback, options.platformPort);
    ports.rank = servers.Bind(rank, kLoopback, options.rankPort);
    ports.control = servers.Bind(control, kLoopback, options.controlPort);
    // Any failed Bind ends the run before Start, so no server has started serving yet.
    if (ports.account < 0 || ports.platform < 0 || ports.rank < 0 || ports.control < 0) {
        return Fail("cannot bind a port on 127.0.0.1 (port in use?)");
    }
    servers.SetArrivalListener([&recorder] { recorder.CountArrival(); });
    servers.Start();

    const std::string endpoints = EndpointsText(options, ports, state.CaFile());
    if (!options.endpointsFile.empty() && !WriteFile(options.endpointsFile, endpoints)) {
        return Fail("cannot write " + options.endpointsFile);
    }
    std::fputs(endpoints.c_str(), stdout);
    std::fflush(stdout);

    int received = 0;
    // The main thread waits here until SIGINT or SIGTERM; which one arrived is not used.
    sigwait(&stopSignals, &received);
    services.StopAll();
    // Removing the file on stop means it exists only while the sandbox runs.
    if (!options.endpointsFile.empty())
        std::remove(options.endpointsFile.c_str());
    std::fprintf(stderr, "brevink-sandbox: stopped\n");
    return 0;
}

}  // namespace
}  // namespace sandbox

int main(int argc, char** argv) {
    sandbox::Options options;
    std::string error;
    if (!sandbox::ParseOptions(argc, argv, options, error)) {
        // ParseOptions reports --help as an error that starts with "usage:". That text goes to
        // stdout with status 0, and every other error goes to stderr with status 2.
        const bool help = error.rfind("usage:", 0) == 0;
        std::fputs(error.c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return sandbox::Run(options);
}
