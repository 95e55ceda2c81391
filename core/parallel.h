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

// A bounded pipeline: `produce(index)` runs for every index in 0..count-1 on `threads` threads of
// its own (at least one, at most count), handed out in increasing order, while the caller's
// thread runs `consume(index)` in increasing order as soon as that index was produced. Index i
// starts only while the caller consumes index i - ahead or a later one, so at most `ahead`
// produced or producing indices wait beyond the one being consumed: what they hold in memory is
// bounded. When produce throws, no further index starts, the indices below it are consumed,
// and its exception (of the lowest such index) is rethrown once every thread was joined; when
// consume throws, no further index starts or is consumed, and that exception is rethrown the
// same way.
// While the caller waits for its next index, `whileWaiting` (when given) runs on the caller's
// thread about every pipelineWaitSlice milliseconds; when it throws, the pipeline stops as for
// a failed consume.
void orderedPipeline(int count, int threads, int ahead, const std::function<void(int)>& produce,
                     const std::function<void(int)>& consume, const std::function<void()>& whileWaiting = nullptr);

constexpr int pipelineWaitSlice = 40;

// The number of threads to use for work that keeps every core busy: the machine's cores, at
// least 1.
int hardwareThreads();
