#pragma once
// The connection behind a request. The server library does not hand its socket to handlers,
// so the faults that act on the connection (drop it, notice that the client has left) find it
// by its two addresses.
#include <httplib.h>

#include <functional>

namespace sandbox {

// The socket of the connection that carried `req`; -1 when it is not found.
int ConnectionSocket(const httplib::Request& req);

// Shuts the request's connection in both directions: the client sees it end without a reply
// byte (whatever the library writes afterwards fails).
void DropConnection(const httplib::Request& req);

// Waits `ms` milliseconds on the connection `sock` (-1: just waits). Returns false as soon as
// the client has closed its side or `giveUp()` is true, true once the time has passed.
bool WaitOnConnection(int sock, int ms, const std::function<bool()>& giveUp);

}  // namespace sandbox
