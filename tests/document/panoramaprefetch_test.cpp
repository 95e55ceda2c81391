// The background decoding of a panorama: what it holds, what it gives, and what it never gives
// (another file's faces, a changed file's faces, the faces past a broken one), and what it never
// waits on (a named pipe, given or put in the file's place).
#include "document/panoramaprefetch.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include "images/jpegdecoder.h"
#include "tests/document/panorama_fixtures.h"
#include "images/jpegencoder.h"
#include "tests/support/core/temp_dir.h"

namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Waits until the decoding thread has ended.
void waitUntilIdle(const PanoramaPrefetch& prefetch) {
    ASSERT_TRUE(waitWhile([&] { return prefetch.busy(); }))
        << "expected the decoding to end, got it still at work after five minutes";
}

// Gives the file a modification time of its own, so a rewrite is told apart even on a file
// system with coarse time stamps.
void setModifiedSeconds(const std::string& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's thread creation waits until the new thread has started, and that thread then
// runs on: there the file may be swapped after the decoding opened it, and only the bound holds.
constexpr bool swapComesFirst = false;
#else
constexpr bool swapComesFirst = true;
#endif

class PanoramaPrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = testsupport::makeTempDir() + "/";
        faces = markedFaces(faceColours);
        panorama = directory + "next.skl";
        writeFile(panorama, panoramaBytes(faces));
    }
    std::string directory, panorama;
    std::vector<std::string> faces;
};

TEST_F(PanoramaPrefetchTest, DecodesAllSixFacesAsTheDecoderDoesAndGivesThemOnce) {
    PanoramaPrefetch prefetch;
    prefetch.start(panorama, 4096);
    EXPECT_EQ(prefetch.path(), panorama);
    waitUntilIdle(prefetch);
    EXPECT_EQ(prefetch.heldBytes(), size_t(6 * faceSide * faceSide * 3));
    PanoramaPrefetch::Faces got = prefetch.take(panorama);
    ASSERT_EQ(got.count, 6);
    for (int i = 0; i < 6; ++i) {
        TDecodedImage expected = decodeJpegBytes(faces[size_t(i)], 4096);
        EXPECT_EQ(got.images[size_t(i)].width, expected.width) << "face " << i;
        EXPECT_EQ(got.images[size_t(i)].height, expected.height) << "face " << i;
        EXPECT_TRUE(got.images[size_t(i)].pixels == expected.pixels) << "face " << i << ": pixels differ";
    }
    // Taken: nothing is held, and a second take gives nothing.
    EXPECT_EQ(prefetch.heldBytes(), 0u);
    EXPECT_EQ(prefetch.path(), "");
    EXPECT_EQ(prefetch.take(panorama).count, 0);
}

TEST_F(PanoramaPrefetchTest, GivesNothingForAnotherFileOrAChangedOne) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> change;  // gives the path taken
    } cases[] = {
        {"another file", [this](const std::string&) { return directory + "other.skl"; }},
        {"the file rewritten",
         [](const std::string& path) {
             writeFile(path, panoramaBytes(markedFaces(otherColours)));
             setModifiedSeconds(path, 1000000);
             return path;
         }},
        {"the file removed",
         [](const std::string& path) {
             std::remove(path.c_str());
             return path;
         }},
    };
    for (const Case& c : cases) {
        writeFile(panorama, panoramaBytes(faces));
        setModifiedSeconds(panorama, 2000000);
        PanoramaPrefetch prefetch;
        prefetch.start(panorama, 4096);
        waitUntilIdle(prefetch);
        std::string taken = c.change(panorama);
        PanoramaPrefetch::Faces got = prefetch.take(taken);
        EXPECT_EQ(got.count, 0) << c.what << ": expected no faces, got " << got.count;
        EXPECT_EQ(prefetch.heldBytes(), 0u) << c.what << ": the held faces were not dropped";
    }
}

TEST_F(PanoramaPrefetchTest, StopsAtTheFirstFaceThatDoesNotDecodeAndKeepsTheOnesBefore) {
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    } cases[] = {
        {"face 3 is text", [&] {
             std::vector<std::string> broken = faces;
             broken[3] = "This is no picture";
             return panoramaBytes(broken);
         }(), 3},
        {"face 0 is empty", [&] {
             std::vector<std::string> broken = faces;
             broken[0].clear();
             return panoramaBytes(broken);
         }(), 0},
        {"a table that promises more than the file holds", tableThen({10, 10, 10, 10, 10, 100000}, "short"), 0},
        {"an empty file", "", 0},
    };
    for (const Case& c : cases) {
        writeFile(panorama, c.bytes);
        PanoramaPrefetch prefetch;
        prefetch.start(panorama, 4096);
        waitUntilIdle(prefetch);
        EXPECT_EQ(prefetch.take(panorama).count, c.expected) << c.what;
    }
}

TEST_F(PanoramaPrefetchTest, PassesOverANamedPipeWithoutWaitingOnIt) {
    // A named pipe without a writer blocks a plain open for ever; the decoding must never wait
    // on one. Ten seconds is far beyond passing over it; a decoding blocked on the pipe is
    // released then, and the test fails instead of hanging.
    const std::string pipe = directory + "pipe.skl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
    PipeWatch watch(pipe, std::chrono::seconds(10));
    PanoramaPrefetch prefetch;
    prefetch.start(pipe, 4096);
    EXPECT_EQ(prefetch.path(), "") << "a named pipe is nothing to decode";
    EXPECT_FALSE(prefetch.busy());
    EXPECT_EQ(prefetch.take(pipe).count, 0);
    EXPECT_FALSE(watch.stop()) << "expected the pipe passed over at once, got the decoding blocked on it";
}

TEST_F(PanoramaPrefetchTest, PassesOverANamedPipePutInTheFilesPlaceOnceTheDecodingStarted) {
    // start() looks at the file, then the decoding thread opens the path: a pipe put there in
    // between is what that thread meets, and it must refuse it at once, not wait for a writer.
    // To put it there in between every time, this thread runs on one processor in the real-time
    // class while it starts the decoding (at the normal priority, as the decoding begun at start
    // runs) and swaps the file: the decoding thread takes that class at its creation and waits
    // behind this one until it leaves the class. Left alone, the decoding opens the file first.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const sched_param normal{};
    sched_param realTime{};
    realTime.sched_priority = 1;
    if (sched_setscheduler(0, SCHED_FIFO, &realTime) != 0) {
        GTEST_SKIP() << "the real-time class is not allowed here (" << std::strerror(errno)
                     << "): the swap cannot be put before the decoding's open";
    }
    ASSERT_EQ(sched_setscheduler(0, SCHED_OTHER, &normal), 0);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(panorama);
        writeFile(panorama, panoramaBytes(faces));
        const std::string spare = directory + "spare.skl";
        ASSERT_EQ(mkfifo(spare.c_str(), 0600), 0) << spare;
        // Ten seconds is far beyond a refusal; a decoding blocked on the pipe is released then.
        PipeWatch watch(panorama, std::chrono::seconds(10));
        PanoramaPrefetch prefetch;
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        ASSERT_EQ(sched_setscheduler(0, SCHED_FIFO, &realTime), 0);
        prefetch.start(panorama, 4096, false);
        const int renamed = std::rename(spare.c_str(), panorama.c_str());
        const int swappedErrno = errno;
        ASSERT_EQ(sched_setscheduler(0, SCHED_OTHER, &normal), 0);
        ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
        ASSERT_EQ(renamed, 0) << std::strerror(swappedErrno);
        EXPECT_EQ(prefetch.path(), panorama) << "the decoding started on the file";
        waitUntilIdle(prefetch);
        ASSERT_FALSE(watch.stop()) << "expected the pipe refused at once, got the decoding blocked on it";
        const int decoded = prefetch.facesDecoded();
        if (swapComesFirst) {
            EXPECT_EQ(decoded, 0) << "expected the decoding to meet the pipe and stop";
        } else {
            EXPECT_TRUE(decoded == 0 || decoded == 6) << "expected no face (the pipe) or six (the file), got " << decoded;
        }
        EXPECT_EQ(prefetch.take(panorama).count, 0) << "the pipe is not the file that was looked at";
    }
}

TEST_F(PanoramaPrefetchTest, HoldsOnePanoramaAtMost) {
    std::string second = directory + "second.skl";
    writeFile(second, panoramaBytes(markedFaces(otherColours)));
    PanoramaPrefetch prefetch;
    prefetch.start(panorama, 4096);
    prefetch.start(second, 4096);
    EXPECT_EQ(prefetch.path(), second);
    waitUntilIdle(prefetch);
    EXPECT_EQ(prefetch.heldBytes(), size_t(6 * faceSide * faceSide * 3));
    EXPECT_EQ(prefetch.take(panorama).count, 0) << "the first file's faces were dropped for the second";
    // A missing file is nothing to decode.
    prefetch.start(directory + "missing.skl", 4096);
    EXPECT_FALSE(prefetch.busy());
    EXPECT_EQ(prefetch.path(), "");
}

TEST_F(PanoramaPrefetchTest, TexturesMadeAheadFreeThePixelsAndAreDeletedUnlessTaken) {
    // Texture names stand in for OpenGL here: what matters is who deletes which.
    struct Case {
        const char* what;
        int made;  // textures made before the end
        std::function<PanoramaPrefetch::Faces(PanoramaPrefetch&, const std::string&)> end;
        std::vector<int> expectedDeleted;
        std::vector<int> expectedTaken;
    } cases[] = {
        {"taken", 6, [](PanoramaPrefetch& p, const std::string& path) { return p.take(path); }, {},
         {100, 101, 102, 103, 104, 105}},
        {"taken with two made", 2, [](PanoramaPrefetch& p, const std::string& path) { return p.take(path); }, {},
         {100, 101, -1, -1, -1, -1}},
        {"another file taken", 6,
         [](PanoramaPrefetch& p, const std::string& path) { return p.take(path + ".other"); },
         {100, 101, 102, 103, 104, 105}, {-1, -1, -1, -1, -1, -1}},
        {"dropped", 3,
         [](PanoramaPrefetch& p, const std::string&) {
             p.drop();
             return PanoramaPrefetch::Faces();
         },
         {100, 101, 102}, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        std::vector<int> deleted;
        PanoramaPrefetch prefetch;
        prefetch.deleteTexture = [&](int texture) { deleted.push_back(texture); };
        prefetch.start(panorama, 4096);
        waitUntilIdle(prefetch);
        int next = 100;
        for (int i = 0; i < c.made; ++i)
            ASSERT_TRUE(prefetch.makeNextTexture([&](const TDecodedImage& image) {
                EXPECT_EQ(image.width, faceSide) << c.what << ": the face given has its pixels";
                return next++;
            })) << c.what;
        EXPECT_EQ(prefetch.texturesMade(), c.made) << c.what;
        EXPECT_EQ(prefetch.heldBytes(), size_t((6 - c.made) * faceSide * faceSide * 3)) << c.what << ": pixels freed";
        if (c.made == 6) {
            EXPECT_FALSE(prefetch.makeNextTexture([](const TDecodedImage&) { return 0; })) << c.what;
        }
        PanoramaPrefetch::Faces got = c.end(prefetch, panorama);
        EXPECT_EQ(deleted, c.expectedDeleted) << c.what;
        std::vector<int> taken(got.textures.begin(), got.textures.end());
        EXPECT_EQ(taken, c.expectedTaken) << c.what;
        for (int i = c.made; i < got.count; ++i)
            EXPECT_EQ(got.images[size_t(i)].width, faceSide) << c.what << ": face " << i << " keeps its pixels";
        // Nothing is deleted twice when the prefetch ends.
        prefetch.drop();
        EXPECT_EQ(deleted, c.expectedDeleted) << c.what << " after the end";
    }
}

TEST_F(PanoramaPrefetchTest, ATakeDuringTheDecodingGivesTheFacesDoneSoFar) {
    // Large faces of noise, so that the take comes while faces are still being decoded: what it
    // gives is always a run of whole faces from the first, and the thread has ended.
    const int side = 1024;
    std::vector<std::string> large;
    for (int face = 0; face < 6; ++face) {
        std::vector<uint8_t> pixels(size_t(side) * side * 3);
        uint32_t state = 2463534242u + uint32_t(face);
        for (uint8_t& value : pixels) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            value = uint8_t(state);
        }
        large.push_back(encodeJpeg(pixels, side, side, 90));
    }
    writeFile(panorama, panoramaBytes(large));
    PanoramaPrefetch prefetch;
    prefetch.start(panorama, 4096);
    PanoramaPrefetch::Faces got = prefetch.take(panorama);
    EXPECT_FALSE(prefetch.busy());
    ASSERT_LE(got.count, 6);
    for (int i = 0; i < got.count; ++i) {
        TDecodedImage expected = decodeJpegBytes(large[size_t(i)], 4096);
        EXPECT_TRUE(got.images[size_t(i)].pixels == expected.pixels) << "face " << i << " of " << got.count;
    }
    for (int i = got.count; i < 6; ++i) EXPECT_TRUE(got.images[size_t(i)].pixels.empty()) << "face " << i;
    EXPECT_EQ(prefetch.heldBytes(), 0u);
}

}  // namespace
