// Running one piece of work over many indices on several threads, with the first exception
// carried back to the caller.
#pragma once
#include <functional>

// Calls `function(index)` once for every index in 0..count-1, on `threads` threads (the caller's
// own thread is one of them; fewer when there are fewer indices; at least one). Indices are
// handed out one at a time in increasing order, so that costly indices spread evenly. When a call
// throws, no further indices are started, every thread is joined, and the exception of the lowest
// index that threw is rethrown on the caller's thread (the same one on every run).
void parallelFor(int count, int threads, const std::function<void(int)>& function);

// The number of threads to use for work that keeps every core busy: the machine's cores, at
// least 1.
int hardwareThreads();
