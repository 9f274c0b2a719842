// Reading and writing a connection in the hand-written test servers. Their waits for a client last
// however long the client takes, until the server stops: a loaded machine may be slow to send.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace testserver {

// Waits until `socket` (a listener or a client's connection) has something to take: a connection,
// bytes, or the client's close. False on an error or once `stopping` is set.
bool waitUntilReadable(int socket, const std::atomic<bool>& stopping);

// Appends the client's next bytes to `into`; false at the end of the stream, on an error, or once
// `stopping` is set.
bool receiveMore(int socket, std::string& into, const std::atomic<bool>& stopping);

// Sends `bytes`, or as much of them as the client takes before it goes.
void sendAll(int socket, std::string_view bytes);

std::string lowercase(std::string text);

}  // namespace testserver
