// The life of a loopback server run as a program of its own: it runs until its standard input ends
// (its parent closed the pipe or exited) or it gets SIGINT or SIGTERM.
#pragma once

namespace testserver {

// Call first in main, before any thread starts: every later thread inherits the blocked stop
// signals, so that only waitForStopRequest() takes them. Also ignores SIGPIPE.
void blockStopSignals();
// Returns once standard input has ended or a stop signal arrived.
void waitForStopRequest();

}  // namespace testserver
