// A listening TCP socket on 127.0.0.1 at a port the system picks, for the hand-written test servers.
#pragma once

namespace testserver {

// The listening descriptor (close-on-exec), with its port in `port`; throws std::runtime_error
// naming `who` when it cannot listen.
int listenOnLoopback(int& port, const char* who);

}  // namespace testserver
