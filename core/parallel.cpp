// parallelFor: a shared counter hands out indices to the caller's thread and its helpers; an
// exception stops the handing out, and once every helper has been joined the exception of the
// lowest failed index is rethrown. Indices are handed out in increasing order and every index
// handed out runs to its end, so that index is the same however the threads were scheduled. A
// helper that cannot be started stops the others and is reported as the system's error.
// orderedPipeline: one mutex guards the next index, the consumed count and the produced flags;
// producers wait on the condition for room ahead of the consumer, the consumer for its next
// index.
#include "core/parallel.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void parallelFor(int count, int threads, const std::function<void(int)>& function) {
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    int firstErrorIndex = count;
    std::mutex errorMutex;
    auto work = [&] {
        int index = -1;
        try {
            // An index once taken always runs, so no lower index is skipped after a failure.
            while (!failed) {
                index = next++;
                if (index >= count) break;
                function(index);
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(errorMutex);
            if (index < firstErrorIndex) {
                firstError = std::current_exception();
                firstErrorIndex = index;
            }
            failed = true;
        }
    };
    int helpers = std::min(std::max(1, threads), count) - 1;
    std::vector<std::thread> workers;
    workers.reserve(size_t(helpers));
    try {
        for (int i = 0; i < helpers; ++i) workers.emplace_back(work);
    } catch (...) {
        // A thread that cannot be started is the caller's error; the ones running stop first.
        failed = true;
        for (std::thread& worker : workers) worker.join();
        throw;
    }
    work();
    for (std::thread& worker : workers) worker.join();
    if (firstError) std::rethrow_exception(firstError);
}

void orderedPipeline(int count, int threads, int ahead, const std::function<void(int)>& produce,
                     const std::function<void(int)>& consume, const std::function<void()>& whileWaiting) {
    if (count <= 0) return;
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int consumed = 0;  // indices whose consume has ended
    bool stopped = false;
    std::vector<char> produced(size_t(count), 0);
    int failedIndex = count;
    std::exception_ptr failure;
    const int room = std::max(0, ahead);

    auto work = [&] {
        for (;;) {
            int index;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopped || next >= count || next > failedIndex || next <= consumed + room; });
                if (stopped || next >= count || next > failedIndex) return;
                index = next++;
            }
            std::exception_ptr error;
            try {
                produce(index);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (error && index < failedIndex) {
                failedIndex = index;
                failure = error;
            }
            produced[size_t(index)] = 1;
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    auto stopAndJoin = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        for (std::thread& worker : workers) worker.join();
    };
    int producers = std::min(std::max(1, threads), count);
    workers.reserve(size_t(producers));
    try {
        for (int i = 0; i < producers; ++i) workers.emplace_back(work);
    } catch (...) {
        // A thread that cannot be started is the caller's error; the ones running stop first.
        stopAndJoin();
        throw;
    }

    for (int index = 0; index < count; ++index) {
        try {
            bool failedHere = false;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Every index up to the lowest failed one was handed out, so each gets produced.
                    auto arrived = [&] { return produced[size_t(index)] != 0 || failedIndex < index; };
                    bool ready = true;
                    if (whileWaiting)
                        ready = changed.wait_for(lock, std::chrono::milliseconds(pipelineWaitSlice), arrived);
                    else
                        changed.wait(lock, arrived);
                    if (ready) {
                        failedHere = failedIndex <= index;
                        break;
                    }
                }
                whileWaiting();
            }
            if (failedHere) break;
            consume(index);
        } catch (...) {
            stopAndJoin();
            throw;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            consumed = index + 1;
        }
        changed.notify_all();
    }
    stopAndJoin();
    if (failure) std::rethrow_exception(failure);
}

int hardwareThreads() { return std::max(1, int(std::thread::hardware_concurrency())); }
