// The life of a stand-in server run as a program of its own: it serves until its standard input ends
// (its parent closed the pipe or exited) or it gets SIGINT or SIGTERM.
#pragma once

#include <functional>

namespace testserver {

// Blocks SIGINT and SIGTERM (so that threads started afterwards inherit the mask) and ignores
// SIGPIPE. Call first in main, before any server thread starts.
void prepareServeUntilClosed();

// Waits for the end of standard input or a stop signal. Call after the server runs and its port
// was printed.
void serveUntilClosed();

// serveUntilClosed, calling `report` on a thread of its own every 100 ms meanwhile (a program's
// progress lines), and once more before returning.
void serveUntilClosedReporting(const std::function<void()>& report);

}  // namespace testserver
