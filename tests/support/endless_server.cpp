/*
 * Runs a loopback HTTP server on a port the system picks; one background thread handles one
 * connection at a time. For each connection it reads until the request's headers end, sends the
 * fixed head, then sends the fill over and over until cap_ fill bytes are out, the client leaves,
 * or stopping_ is set. sent_ adds up fill bytes over all connections. Every wait is a short poll,
 * so the destructor's flag stops the thread within about one poll period.
 */
#include "support/endless_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace brevink::test {

namespace {

// Limits how long each wait blocks, so stopping_ is checked at least every 20 ms.
constexpr int kPollMs = 20;

bool Ready(int fd, short events) {
    pollfd entry{fd, events, 0};
    return poll(&entry, 1, kPollMs) > 0;
}

}  // namespace

EndlessServer::EndlessServer(std::string head, std::string fill, size_t cap)
    : head_(std::move(head)), fill_(std::move(fill)), cap_(cap) {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind takes a free port, which getsockname then
    // reads back.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof where;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&where), size) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        throw std::runtime_error("endless server cannot listen");
    }
    port_ = ntohs(where.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

EndlessServer::~EndlessServer() {
    // Must be set before the join, or the polling loops would never end.
    stopping_ = true;
    thread_.join();
    close(listenFd_);
}

std::string EndlessServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void EndlessServer::Serve() {
    while (!stopping_) {
        if (!Ready(listenFd_, POLLIN)) {
            continue;
        }
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd >= 0) {
            Stream(fd);
            close(fd);
        }
    }
}

void EndlessServer::Stream(int fd) {
    std::string request;
    char chunk[4096];
    // Only the header block is read; any request body is ignored.
    while (!stopping_ && request.find("\r\n\r\n") == std::string::npos) {
        if (!Ready(fd, POLLIN)) {
            continue;
        }
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return;
        }
        request.append(chunk, static_cast<size_t>(got));
    }
    // MSG_NOSIGNAL makes a vanished client give an error here instead of a SIGPIPE.
    if (send(fd, head_.data(), head_.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head_.size())) {
        return;
    }
    // `at` is the position in the fill where the next send goes on, so a partial send keeps
    // the fill's framing (chunks) intact.
    for (size_t streamed = 0, at = 0; !stopping_ && streamed < cap_;) {
        if (!Ready(fd, POLLOUT)) {
            continue;
        }
        const ssize_t n =
            send(fd, fill_.data() + at, fill_.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (n <= 0) {
            return;  // the client has gone
        }
        // Wraps around the fill: with a 10-byte fill, at 7 and 5 bytes sent, the next send starts
        // at 2.
        at = (at + static_cast<size_t>(n)) % fill_.size();
        streamed += static_cast<size_t>(n);
        sent_ += static_cast<size_t>(n);
    }
}

}  // namespace brevink::test
