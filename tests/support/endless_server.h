#pragma once
// A loopback HTTP server for bodies too large to hold: each connection gets `head` and then
// `fill` again and again, until the client closes, the server stops, or `cap` bytes of fill
// have gone. It streams from one buffer, so it adds nothing to the memory of the test
// process. Connections are served one after another.
#include <atomic>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

namespace brevink::test {

class EndlessServer final {
  public:
    EndlessServer(std::string head, std::string fill,
                  size_t cap = std::numeric_limits<size_t>::max());
    ~EndlessServer();
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    std::string Url(std::string_view path) const;   // "http://127.0.0.1:port" + path
    size_t FillBytesSent() const { return sent_; }  // over all connections so far

  private:
    void Serve();
    void Stream(int fd);

    std::string head_;
    std::string fill_;
    size_t cap_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> sent_{0};
    std::thread thread_;
};

}  // namespace brevink::test
