/*
 * Writes each console text from the fetcher as one line on standard error.
 */
#include "fetcher/NFKSessionFetcherLog.h"

#include <cstdio>

void NFKSessionFetcherConsoleLog(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
