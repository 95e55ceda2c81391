// parallelFor: a shared counter hands out indices to the caller's thread and its helpers; an
// exception stops the handing out, and once every helper has been joined the exception of the
// lowest failed index is rethrown. Indices are handed out in increasing order and every index
// handed out runs to its end, so that index is the same however the threads were scheduled. A
// helper that cannot be started stops the others and is reported as the system's error.
#include "core/parallel.h"
#include <algorithm>
#include <atomic>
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

int hardwareThreads() { return std::max(1, int(std::thread::hardware_concurrency())); }
