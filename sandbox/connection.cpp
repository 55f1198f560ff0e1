/*
 * Finds the socket that carries an HTTP request by scanning the process's open descriptors under
 * /proc/self/fd. A match is one whose local and remote IPv4 address and port equal the request's.
 * Handlers can then cut that connection (DropConnection), or wait on it while watching for the
 * client to hang up (WaitOnConnection).
 */
#include "sandbox/connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace sandbox {
namespace {

// IPv4 only: a socket of any other family never matches. The address text is parsed on each call.
bool SameEnd(const sockaddr_in& end, const std::string& address, int port) {
    in_addr wanted{};
    return end.sin_family == AF_INET && ntohs(end.sin_port) == port &&
           inet_pton(AF_INET, address.c_str(), &wanted) == 1 &&
           end.sin_addr.s_addr == wanted.s_addr;
}

// getsockname and getpeername fail on files and pipes, so those descriptors are passed over.
bool IsConnectionOf(int fd, const httplib::Request& req) {
    sockaddr_in local{};
    sockaddr_in remote{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    length = sizeof remote;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &length) != 0)
        return false;
    return SameEnd(local, req.local_addr, req.local_port) &&
           SameEnd(remote, req.remote_addr, req.remote_port);
}

}  // namespace

// The pair of addresses names one open connection; its socket stays open while its request is
// handled on this thread, so a match cannot be a reused descriptor.
int ConnectionSocket(const httplib::Request& req) {
    // Returns -1 when the directory cannot be opened or no descriptor matches.
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        // "." and ".." fail the full-number check; the directory's own descriptor is skipped.
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != dirfd(dir) &&
            IsConnectionOf(static_cast<int>(fd), req)) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

void DropConnection(const httplib::Request& req) {
    const int sock = ConnectionSocket(req);
    // Shuts the socket down rather than closing it, so the descriptor stays with the server, which
    // closes it.
    if (sock >= 0)
        shutdown(sock, SHUT_RDWR);
}

// True only when `ms` passes with no hang-up or error and giveUp stays false. giveUp is asked once
// per step of up to 20 ms, so ms = 50 waits in steps of 20, 20 and 10. A negative sock just
// sleeps.
bool WaitOnConnection(int sock, int ms, const std::function<bool()>& giveUp) {
    using Clock = std::chrono::steady_clock;
    constexpr int kStepMs = 20;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        if (giveUp())
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int step = static_cast<int>(std::clamp<long long>(left, 0, kStepMs));
        if (sock < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            continue;
        }
        pollfd p{sock, POLLRDHUP, 0};
        // POLLRDHUP reports that the peer closed its sending side; HUP and ERR are reported even
        // though they are not asked for.
        if (poll(&p, 1, step) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return false;
    }
    // giveUp is asked once more after the deadline, so a request to give up that came during the
    // last step still counts.
    return !giveUp();
}

}  // namespace sandbox
