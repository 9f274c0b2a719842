// The fetcher's console texts ("Insecure fetch disallowed for ..."), written to standard error until
// the shared logger takes them over.
#pragma once

#include <string>

void NFKSessionFetcherConsoleLog(const std::string& text);
