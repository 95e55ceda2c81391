// parallelFor: every index runs exactly once whatever the number of threads, the work really
// spreads over threads, and an exception in any thread reaches the caller (the lowest index's).
// orderedPipeline: consumed in order on the caller's thread whatever order the producers end
// in, never more than `ahead` indices beyond the one consumed, and both kinds of failure.
#include "core/parallel.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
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

// What a pipeline run saw: the consume order, the threads, and the most indices started and not
// yet consumed while an index was being consumed.
struct PipelineRun {
    std::vector<int> consumed;
    std::set<std::thread::id> producerThreads;
    bool consumedElsewhere = false;
    int mostBeyond = 0;
    std::string error;
};

PipelineRun runPipeline(int count, int threads, int ahead, const std::function<void(int)>& extra = nullptr,
                        const std::function<void(int)>& consumeExtra = nullptr) {
    PipelineRun run;
    std::mutex guard;
    std::atomic<int> started{0};
    std::atomic<int> consumedCount{0};
    std::thread::id caller = std::this_thread::get_id();
    try {
        orderedPipeline(
            count, threads, ahead,
            [&](int index) {
                {
                    std::lock_guard<std::mutex> lock(guard);
                    run.producerThreads.insert(std::this_thread::get_id());
                    // Started beyond the one being consumed (consumedCount), counting this one.
                    run.mostBeyond = std::max(run.mostBeyond, index - consumedCount.load());
                }
                ++started;
                if (extra) extra(index);
            },
            [&](int index) {
                run.consumed.push_back(index);
                run.consumedElsewhere = run.consumedElsewhere || std::this_thread::get_id() != caller;
                if (consumeExtra) consumeExtra(index);
                consumedCount = index + 1;
            });
    } catch (const std::exception& error) {
        run.error = error.what();
    }
    return run;
}

TEST(OrderedPipeline, ConsumesEveryIndexInOrderOnTheCallersThread) {
    struct Case {
        int count, threads, ahead;
    };
    const Case cases[] = {{6, 2, 2}, {6, 1, 0}, {50, 4, 3}, {3, 8, 10}, {0, 2, 2}, {6, 0, 2}};
    for (const Case& c : cases) {
        PipelineRun run = runPipeline(c.count, c.threads, c.ahead);
        std::vector<int> expected;
        for (int i = 0; i < c.count; ++i) expected.push_back(i);
        EXPECT_EQ(run.consumed, expected) << c.count << " indices, " << c.threads << " threads, ahead " << c.ahead;
        EXPECT_FALSE(run.consumedElsewhere);
        EXPECT_EQ(run.error, "");
        EXPECT_FALSE(run.producerThreads.count(std::this_thread::get_id())) << "producers run on threads of their own";
    }
}

TEST(OrderedPipeline, AnIndexThatEndsFirstWaitsForTheOnesBefore) {
    // Index 0 ends only after index 1 has ended (a minute at most, so that a fault fails the test
    // instead of hanging it): still consumed 0 first.
    std::atomic<bool> oneDone{false};
    PipelineRun run = runPipeline(4, 2, 2, [&](int index) {
        if (index == 0) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!oneDone && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            EXPECT_TRUE(oneDone.load()) << "index 1 never ended while index 0 waited for it";
        }
        if (index == 1) oneDone = true;
    });
    EXPECT_EQ(run.consumed, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(run.producerThreads.size(), 2u) << "both producers took part";
}

TEST(OrderedPipeline, NeverStartsMoreThanAheadBeyondTheConsumedIndex) {
    for (int ahead : {0, 1, 2}) {
        // A slow consumer: producers would run far ahead if nothing held them.
        PipelineRun run = runPipeline(12, 3, ahead, nullptr, [](int) { std::this_thread::yield(); });
        EXPECT_EQ(run.consumed.size(), 12u);
        EXPECT_LE(run.mostBeyond, ahead) << "ahead " << ahead << ": an index started " << run.mostBeyond
                                         << " beyond the one being consumed";
    }
}

TEST(OrderedPipeline, AProducerFailureConsumesTheIndicesBeforeItAndRethrowsTheLowest) {
    for (int threads : {1, 2, 4}) {
        PipelineRun run = runPipeline(8, threads, 2, [](int index) {
            if (index == 3 || index == 4) throw std::runtime_error("index " + std::to_string(index) + " failed");
        });
        EXPECT_EQ(run.consumed, (std::vector<int>{0, 1, 2})) << threads << " threads";
        EXPECT_EQ(run.error, "index 3 failed") << threads << " threads";
    }
}

TEST(OrderedPipeline, AConsumerFailureStopsEverythingAndIsRethrown) {
    std::atomic<int> produced{0};
    PipelineRun run = runPipeline(
        20, 2, 2, [&](int) { ++produced; },
        [](int index) {
            if (index == 5) throw std::runtime_error("consume 5 failed");
        });
    EXPECT_EQ(run.consumed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(run.error, "consume 5 failed");
    EXPECT_LE(produced.load(), 8) << "nothing beyond index 5 + 2 may start";
}

TEST(OrderedPipeline, TheWaitingCallRunsOnTheCallersThreadAndMayGiveUp) {
    // Index 1 ends only after the caller has waited for it three times (a minute at most).
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> waits{0};
    bool elsewhere = false;
    std::vector<int> consumed;
    orderedPipeline(
        3, 2, 2,
        [&](int index) {
            if (index != 1) return;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (waits.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        },
        [&](int index) { consumed.push_back(index); },
        [&] {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            ++waits;
        });
    EXPECT_EQ(consumed, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(waits.load(), 3);
    EXPECT_FALSE(elsewhere) << "the waiting call ran on another thread";

    // A waiting call that throws ends the pipeline with its exception: what was consumed stays.
    std::atomic<bool> release{false};
    consumed.clear();
    std::string error;
    try {
        orderedPipeline(
            4, 2, 1,
            [&](int index) {
                if (index != 1) return;
                auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (!release && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            },
            [&](int index) { consumed.push_back(index); },
            [&] {
                release = true;
                throw std::runtime_error("given up");
            });
    } catch (const std::exception& thrown) {
        error = thrown.what();
    }
    EXPECT_EQ(error, "given up");
    EXPECT_EQ(consumed, (std::vector<int>{0}));
}

}  // namespace
