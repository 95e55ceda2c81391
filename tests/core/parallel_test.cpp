// parallelFor: every index runs exactly once whatever the number of threads, the work really
// spreads over threads, and an exception in any thread reaches the caller (the lowest index's).
#include "core/parallel.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ParallelFor, EveryIndexRunsExactlyOnce) {
    struct Case {
        int count, threads;
    };
    // One thread, a few, more threads than items, none asked for, and nothing to do.
    const Case cases[] = {{1000, 1}, {1000, 4}, {3, 16}, {5, 0}, {0, 4}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> runs(size_t(c.count));
        parallelFor(c.count, c.threads, [&](int index) { ++runs[size_t(index)]; });
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[size_t(i)].load(), 1) << "index " << i << " of " << c.count << " on " << c.threads
                                                  << " threads";
    }
}

TEST(ParallelFor, OneThreadRunsInOrderOnTheCallersThread) {
    std::vector<int> order;
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    parallelFor(6, 1, [&](int index) {
        order.push_back(index);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(elsewhere);
}

TEST(ParallelFor, UsesAsManyThreadsAsItemsWhenThreadsAreMore) {
    // Each item waits until all three have started, which only three threads can do (the wait
    // gives up after a minute, so that a missing thread fails the test instead of hanging it).
    std::atomic<int> started{0};
    std::mutex guard;
    std::set<std::thread::id> threads;
    parallelFor(3, 8, [&](int) {
        ++started;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (started.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        std::lock_guard<std::mutex> lock(guard);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(started.load(), 3);
    EXPECT_EQ(threads.size(), 3u);
}

TEST(ParallelFor, AnExceptionInAWorkerReachesTheCaller) {
    for (int threads : {1, 2, 6}) {
        std::atomic<int> runs{0};
        std::string message;
        try {
            parallelFor(600, threads, [&](int index) {
                ++runs;
                if (index == 7 || index == 300) throw std::runtime_error("index " + std::to_string(index) + " failed");
            });
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "index 7 failed") << "on " << threads << " threads: the lowest failed index's exception";
        // Indices run in order on one thread, so exactly the eight up to the failure ran.
        if (threads == 1) {
            EXPECT_EQ(runs.load(), 8) << "no index starts after a failure";
        }
    }
}

}  // namespace
