/*
 * Launches the sandbox binary as a child and reads the key=value lines it prints on stdout until
 * Ready=1, to learn its hosts and ports. It then queries the control port with one-shot raw
 * HTTP/1.1 exchanges. Launch, ReadReady and ApplyReadyLines run in that order from the constructor
 * and fill the state that Get and the helpers use. Control replies are tab-separated lines of
 * percent-encoded fields, parsed by Split, PercentDecode and ParseRecord. Stop ends the child.
 */
#include "support/sandbox_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace brevink::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);

// One hex digit's value in either case, or -1, which callers treat as a malformed escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Replaces each %XX whose two digits are hex with that byte; a '%' without valid digits is copied
// as is, so "100%" stays "100%" and "%2Fx" becomes "/x".
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps letters, digits and -._~ and writes every other byte as %XX in uppercase, so "a b/c"
// becomes "a%20b%2Fc". The unsigned cast keeps isalnum defined for bytes above 0x7F.
std::string PercentEncode(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

// Empty text yields no pieces and a trailing separator adds no empty last piece, but adjacent
// separators do: "a\n\nb" gives "a", "", "b". The views point into `text`, which must outlive
// them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Unknown names are ignored. Scalar fields take the last value seen and "url" fields accumulate.
// "header." fields keep order and duplicates, and "note." fields map by their suffix, with a later
// value replacing an earlier one.
void ApplyField(SandboxRecord& record, std::string_view name, std::string value) {
    if (name == "seq")
        record.seq = std::atoll(value.c_str());
    else if (name == "kind")
        record.kind = std::move(value);
    else if (name == "key")
        record.key = std::move(value);
    else if (name == "method")
        record.method = std::move(value);
    else if (name == "target")
        record.target = std::move(value);
    else if (name == "local")
        record.local = std::move(value);
    else if (name == "body")
        record.body = std::move(value);
    else if (name == "url")
        record.urls.push_back(std::move(value));
    else if (name.rfind("header.", 0) == 0)
        record.headers.emplace_back(name.substr(7), value);
    else if (name.rfind("note.", 0) == 0)
        record.notes[std::string(name.substr(5))] = value;
}

// Fields without '=' are skipped; only the value is percent-decoded, and the name is used raw.
SandboxRecord ParseRecord(std::string_view line) {
    SandboxRecord record;
    for (std::string_view field : Split(line, '\t')) {
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos)
            continue;
        ApplyField(record, field.substr(0, eq), PercentDecode(field.substr(eq + 1)));
    }
    return record;
}

// argv[0] is the binary path, which Launch also hands to execv; extraArgs follow the flags built
// from options.
std::vector<std::string> Arguments(const SandboxOptions& options) {
    std::vector<std::string> args = {SandboxBinary(),
                                     "--links",
                                     std::to_string(options.links),
                                     "--count-offset",
                                     std::to_string(options.countOffset),
                                     "--page-hosts",
                                     std::to_string(options.pageHosts),
                                     "--delay-ms",
                                     std::to_string(options.delayMs)};
    if (!options.dataFile.empty())
        args.insert(args.end(), {"--data", options.dataFile});
    if (options.anyCookie)
        args.push_back("--any-cookie");
    if (options.hostile)
        args.push_back("--hostile");
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    return args;
}

// One HTTP/1.1 exchange over a fresh loopback connection that the server closes after it.
std::string Exchange(int port, const std::string& request) {
    // The 10-second send and receive limits bound a server that stops answering; recv then fails
    // and the reply gathered so far is returned.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buffer[16384];
        ssize_t got = 0;
        while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return reply;
}

}  // namespace

std::string SandboxRecord::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return "";
}

std::string SandboxRecord::Note(const std::string& name) const {
    const auto found = notes.find(name);
    return found == notes.end() ? "" : found->second;
}

// A non-empty BREVINK_SANDBOX variable wins over the compiled-in path. The bare fallback name has
// no slash, so execv looks for it in the current directory, not on PATH.
std::string SandboxBinary() {
    if (const char* path = std::getenv("BREVINK_SANDBOX"); path != nullptr && *path != '\0') {
        return path;
    }
#ifdef BREVINK_SANDBOX
    return BREVINK_SANDBOX;
#else
    return "brevink-sandbox";
#endif
}

SandboxProcess::SandboxProcess(const SandboxOptions& options) {
    // After a failed launch, Stop reaps any child that did start, and error_ keeps the reason, so
    // Started is false.
    if (!Launch(Arguments(options)))
        Stop();
}

SandboxProcess::~SandboxProcess() {
    Stop();
}

bool SandboxProcess::Launch(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // O_CLOEXEC closes both pipe ends in the sandbox on exec. Only the dup2 copy on stdout
    // survives, so the parent's read end sees end-of-file once the child exits.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {  // only async-signal-safe calls until exec
        // The death signal goes to the child when the forking thread ends. Checking the parent pid
        // afterwards catches a parent that was already gone before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(126);
        // The signal mask survives exec, so signals blocked in the test process are unblocked for
        // the sandbox.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its write end, or read would never see end-of-file if the sandbox exits
    // without Ready=1.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        error_ = "fork failed";
        return false;
    }
    const bool ready = ReadReady(out[0]);
    close(out[0]);
    return ready;
}

bool SandboxProcess::ReadReady(int fd) {
    std::map<std::string, std::string> values;
    std::string pending;
    bool sandboxPart = false;  // the lines after "[Sandbox]" are not for a settings file
    const auto deadline = Clock::now() + kStartLimit;
    // Polls in 100 ms slices so the 20-second deadline is checked while nothing arrives;
    // end-of-file or a read error stops at once. `pending` holds a partial line until its newline
    // arrives.
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // Once "[Sandbox]" is seen, every later line stays out of section_. Key=value lines
            // from both parts still go into `values`, where a later duplicate key replaces an
            // earlier one.
            sandboxPart = sandboxPart || line == "[Sandbox]";
            if (!sandboxPart)
                section_ += line + "\n";
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
            if (line == "Ready=1") {
                ApplyReadyLines(values);
                return true;
            }
        }
    }
    error_ = "brevink-sandbox (" + SandboxBinary() + ") did not report ready";
    return false;
}

void SandboxProcess::ApplyReadyLines(const std::map<std::string, std::string>& values) {
    auto value = [&values](const char* key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    // Trailing blank lines are trimmed so the section ends in one newline: "a=1\n\n\n" becomes
    // "a=1\n".
    while (section_.size() >= 2 && section_.compare(section_.size() - 2, 2, "\n\n") == 0) {
        section_.pop_back();
    }
    endpoints_.accountHost = value("AccountHost");
    endpoints_.portalHost = value("PortalHost");
    endpoints_.platformHost = value("PlatformHost");
    endpoints_.rankHost = value("RankHost");
    endpoints_.caFile = value("CaFile");
    const std::string control = value("ControlHost");
    controlPort_ = std::atoi(control.substr(control.rfind(':') + 1).c_str());
    pagesPort_ = std::atoi(value("PagesPort").c_str());
}

void SandboxProcess::Stop() {
    if (pid_ <= 0)
        return;
    // After SIGTERM, polls waitpid every 2 ms for up to 5 seconds, then sends SIGKILL and waits
    // without limit; a waitpid error also ends the loop.
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kStopLimit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Resetting pid_ makes a second Stop, as from the destructor after an explicit call, return at
    // once.
    pid_ = -1;
}

std::string SandboxProcess::PageUrl(int host, long long k) const {
    return "http://127.0.1." + std::to_string(host) + ":" + std::to_string(pagesPort_) + "/page/" +
           std::to_string(k);
}

std::string SandboxProcess::Get(const std::string& pathAndQuery, int* status) const {
    // The status is zeroed first so a failed exchange reports 0.
    if (status != nullptr)
        *status = 0;
    if (!Started())
        return "";
    const std::string reply =
        Exchange(controlPort_, "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                   std::to_string(controlPort_) + "\r\nConnection: close\r\n\r\n");
    const size_t split = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos)
        return "";
    // The code is read from just after the "HTTP/1.1 " prefix, so "HTTP/1.1 404 Not Found" gives
    // 404. Any status other than 200 yields an empty body but is still reported.
    const int code = std::atoi(reply.c_str() + 9);
    if (status != nullptr)
        *status = code;
    return code == 200 ? reply.substr(split + 4) : "";
}

std::vector<SandboxRecord> SandboxProcess::Requests(const std::string& kind) const {
    std::vector<SandboxRecord> records;
    const std::string text = Get("/sandbox/requests?kind=" + PercentEncode(kind));
    for (std::string_view line : Split(text, '\n')) {
        if (!line.empty())
            records.push_back(ParseRecord(line));
    }
    return records;
}

long long SandboxProcess::Count(const std::string& kind, const std::string& key) const {
    long long total = 0;
    const std::string text = Get("/sandbox/counts");
    for (std::string_view line : Split(text, '\n')) {
        const auto fields = Split(line, '\t');
        if (fields.size() == 3 && fields[0] == kind &&
            (key.empty() || PercentDecode(fields[1]) == key)) {
            total += std::atoll(std::string(fields[2]).c_str());
        }
    }
    return total;
}

bool SandboxProcess::Reset() const {
    // Success means status 200 with the body exactly "ok\n"; SetFault and SetService use the same
    // test.
    return Get("/sandbox/reset") == "ok\n";
}

std::string SandboxProcess::SessionCookie(const std::string& account) const {
    return Get("/sandbox/session?account=" + PercentEncode(account));
}

std::string SandboxProcess::CaptchaAnswer(const std::string& code) const {
    return Get("/sandbox/captcha?code=" + PercentEncode(code));
}

std::string SandboxProcess::ExpectedTitle(const std::string& url) const {
    return Get("/sandbox/title?url=" + PercentEncode(url));
}

std::vector<SandboxLink> SandboxProcess::ExpectedLinks(const std::string& site) const {
    std::vector<SandboxLink> links;
    const std::string text = Get("/sandbox/expected?format=lines&site=" + PercentEncode(site));
    for (std::string_view line : Split(text, '\n')) {
        SandboxLink link;
        for (std::string_view field : Split(line, '\t')) {
            if (field.rfind("url=", 0) == 0)
                link.url = PercentDecode(field.substr(4));
            else if (field.rfind("anchor=", 0) == 0)
                link.anchor = PercentDecode(field.substr(7));
        }
        links.push_back(std::move(link));
    }
    return links;
}

bool SandboxProcess::SetFault(const std::string& query) const {
    return Get("/sandbox/fault?" + query) == "ok\n";
}

bool SandboxProcess::SetService(const std::string& service, bool running) const {
    return Get(std::string(running ? "/sandbox/start" : "/sandbox/stop") +
               "?service=" + PercentEncode(service)) == "ok\n";
}

}  // namespace brevink::test
