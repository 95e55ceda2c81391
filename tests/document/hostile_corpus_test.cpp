// Hostile panorama files and long sessions: every file of the committed hostile corpus gets
// the behaviour its manifest names (loaded, refused with nothing changed, or refused with fewer
// than six faces; a refusal with the manifest's sentence), a face that claims 2 GiB over a sparse
// hole (made here: a sparse file does not survive version control) is refused without being read
// or unpacked, and many loads of two panoramas in one process keep the number of textures, the
// face files and the resident memory flat. Real OpenGL context.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/widepath.h"
#include "document/panoramaerror.h"
#include "document/simpleproject.h"
#include "images/panoramapicture.h"
#include "materials/materialmanager.h"
#include "platform/tempdir.h"
#include "tests/document/panorama_fixtures.h"
#include "tests/support/core/temp_dir.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

using namespace fixtures;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers hold freed memory back and shadow every byte, and run the decoders several times
// slower: the bounds on memory and time are the ordinary build's, checked there.
constexpr bool boundsAreMeaningful = false;
#else
constexpr bool boundsAreMeaningful = true;
#endif

// The processor time this process has used, in seconds: the work a refusal took, which the other
// work of a busy machine does not lengthen as it lengthens the time on the clock.
double processorSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

const fs::path corpusDirectory = fs::path(__FILE__).parent_path().parent_path() / "corpus" / "hostile";

struct CorpusEntry {
    std::string file, expect, why, message;  // message: the error's sentence, "-" when it loads
};

std::vector<CorpusEntry> readManifest() {
    std::ifstream in(corpusDirectory / "manifest.tsv");
    std::vector<CorpusEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        CorpusEntry entry;
        std::string ahead;
        std::getline(fields, entry.file, '\t');
        std::getline(fields, entry.expect, '\t');
        std::getline(fields, ahead, '\t');
        std::getline(fields, entry.why, '\t');
        std::getline(fields, entry.message);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> filesInPrivateDir() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::privateTempDir())) names.push_back(entry.path().filename());
    return names;
}

// Texture names that currently name a texture, among the first few thousand.
int liveTextures() {
    int count = 0;
    for (GLuint name = 1; name <= 4096; ++name) count += glIsTexture(name) ? 1 : 0;
    return count;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when it is missing.
long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

long residentKiB() { return statusKiB("VmRSS"); }

// A counter of /proc/self/io: "rchar" and "wchar" are the bytes this process read and wrote
// through system calls so far; -1 when it is missing.
long long ioBytes(const std::string& field) {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == field + ":") return value;
    }
    return -1;
}

// The room the private directory's files take, the larger of their sizes and of the disk
// blocks they hold, summed.
long long privateDirBytes() {
    long long total = 0;
    for (const auto& entry : fs::directory_iterator(platform::privateTempDir())) {
        struct stat facts {};
        if (lstat(entry.path().c_str(), &facts) != 0) continue;
        total += std::max<long long>(facts.st_size, (long long)facts.st_blocks * 512);
    }
    return total;
}

// Starts the peak resident memory (VmHWM) afresh at what is resident now.
bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The files built to take gigabytes or minutes: what a refusal of each may take at most (the
// growth of the peak resident memory over what was resident before it, and the time). The
// header-refused ones take a few megabytes; the 499-scan picture reads passes until its work
// bound, over a coefficient buffer of 250 MiB for each of the two decodes of a large picture.
struct Bound {
    const char* file;
    long mebibytes;
    double seconds;
};
const Bound bounds[] = {
    {"faces_declare_16384.skl", 16, 1.0},
    {"face_16384_square_progressive.skl", 16, 1.0},
    {"png_50000_by_25000_cut.png", 64, 5.0},
    {"tiff_broken_strips.tif", 64, 2.0},
    {"picture_499_scans.jpg", 800, 60.0},
};

TEST(HostileCorpus, EveryFileGetsTheBehaviourOfItsManifest) {
    testsupport::ensureGLContext();
    std::vector<CorpusEntry> entries = readManifest();
    ASSERT_GE(entries.size(), 30u) << "manifest " << (corpusDirectory / "manifest.tsv");
    SimpleProject project;
    for (const CorpusEntry& entry : entries) {
        SCOPED_TRACE(entry.file + " (" + entry.why + ")");
        std::wstring path = wideFromUtf8((corpusDirectory / entry.file).string());
        auto before = project.faces;
        if (entry.expect == "shown") {
            ASSERT_NO_THROW(project.loadPanorama(path));
            ASSERT_EQ(project.faces.size(), 6u);
            for (const auto& face : project.faces) EXPECT_TRUE(glIsTexture(GLuint(face.second)));
        } else if (entry.expect == "unchanged" || entry.expect == "error") {
            const Bound* bound = nullptr;
            for (const Bound& candidate : bounds)
                if (entry.file == candidate.file) bound = &candidate;
            const long residentBefore = residentKiB();
            const bool peakReset = resetPeakMemory();
            const double began = processorSeconds();
            try {
                project.loadPanorama(path);
                ADD_FAILURE() << "expected the error \"" << entry.message << "\", got a loaded panorama";
            } catch (const PanoramaError& error) {
                // The manifest's sentences name the file; the loader names the path it was given.
                EXPECT_EQ(std::string(error.what()), (corpusDirectory / entry.message).string())
                    << "expected the sentence of the manifest, got the one above";
            }
            // A file refused by its table and one whose face fails alike keep the panorama shown.
            EXPECT_EQ(project.faces, before) << "a refused or failed file must change nothing";
            if (bound) {
                const double seconds = processorSeconds() - began;
                const long grewKiB = statusKiB("VmHWM") - residentBefore;
                std::printf("%s: refused in %.2f s of processor time, peak memory %ld KiB above what was resident\n",
                            entry.file.c_str(), seconds, grewKiB);
                if (boundsAreMeaningful)
                    EXPECT_LE(seconds, bound->seconds)
                        << "expected a refusal within " << bound->seconds << " s of processor time, got " << seconds;
                if (boundsAreMeaningful && peakReset)
                    EXPECT_LE(grewKiB, bound->mebibytes * 1024)
                        << "expected the peak memory to grow by at most " << bound->mebibytes << " MiB, got " << grewKiB
                        << " KiB";
            }
        } else {
            FAIL() << "unknown expectation " << entry.expect;
        }
        // Only the face files, in the private directory.
        for (const std::string& name : filesInPrivateDir()) {
            EXPECT_TRUE(name.size() == 8 && name.rfind("jjj", 0) == 0 && name.substr(4) == ".jpg") << "found " << name;
        }
        EXPECT_LE(filesInPrivateDir().size(), 6u);
    }
}

TEST(HostileCorpus, AFaceThatClaimsTwoGibibytesIsRefusedUnreadAndNotUnpacked) {
    testsupport::ensureGLContext();
    const std::string directory = testsupport::makeTempDir() + "/";
    // Face 1's JPEG is followed by a hole of zeros that takes no room on disk, so its table entry
    // claims 2 GiB less 4 KiB; the other faces come after the hole.
    const std::vector<std::string> faces = markedFaces(otherColours);
    const int64_t claimed = int64_t(INT32_MAX) - 4096;
    std::vector<int32_t> sizes;
    for (const std::string& face : faces) sizes.push_back(int32_t(face.size()));
    sizes[1] = int32_t(claimed);
    const std::string sparse = directory + "sparse.skl";
    {
        std::ofstream out(sparse, std::ios::binary);
        out << tableThen(sizes, faces[0] + faces[1]);
        out.seekp(std::streamoff(24 + int64_t(faces[0].size()) + claimed));
        for (size_t i = 2; i < faces.size(); ++i) out << faces[i];
        ASSERT_TRUE(out.good()) << sparse;
    }
    struct stat facts {};
    ASSERT_EQ(stat(sparse.c_str(), &facts), 0);
    ASSERT_GT(int64_t(facts.st_size), claimed) << "the file holds the claimed face";
    ASSERT_LT(int64_t(facts.st_blocks) * 512, int64_t(1) << 20) << "expected a sparse file, got one that fills the disk";

    // A panorama shown before, which the refusal leaves as it was.
    const std::string shown = directory + "shown.skl";
    writeFile(shown, panoramaBytes(markedFaces(faceColours)));
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(shown)));
    const auto facesBefore = project.faces;
    const long long privateBefore = privateDirBytes();

    // The private directory's size is looked at whenever the load turns to the window, and the
    // bytes this process reads and writes and its peak resident memory are counted around it.
    long long largestPrivate = privateBefore;
    project.uploadAnswerMilliseconds = 0;
    project.whileOpening = [&](int, double) { largestPrivate = std::max(largestPrivate, privateDirBytes()); };
    const long long readBefore = ioBytes("rchar"), writtenBefore = ioBytes("wchar");
    const long peakBefore = statusKiB("VmHWM");
    ASSERT_GE(readBefore, 0) << "/proc/self/io is not readable";
    std::string sentence = "(no error)";
    try {
        project.loadPanorama(wideFromUtf8(sparse));
    } catch (const PanoramaError& error) {
        sentence = error.what();
    }
    project.whileOpening = nullptr;
    const long long read = ioBytes("rchar") - readBefore, written = ioBytes("wchar") - writtenBefore;
    const long peakGrowth = statusKiB("VmHWM") - peakBefore;
    largestPrivate = std::max(largestPrivate, privateDirBytes());

    EXPECT_EQ(sentence, sparse + ": face 1 (ahead) claims 2,147,479,551 bytes, far more than its 64 x 64 pixels can need");
    EXPECT_EQ(project.faces, facesBefore) << "the panorama shown must stay";
    // A few faces of 64 pixels are read and unpacked: kilobytes, nowhere near the claimed face.
    const long long bound = 16ll << 20;
    EXPECT_LT(read, bound) << "expected under 16 MiB read, got " << read << " bytes";
    EXPECT_LT(written, bound) << "expected under 16 MiB written, got " << written << " bytes";
    EXPECT_LT(largestPrivate - privateBefore, 1ll << 20)
        << "expected no large face file in the private directory, got it grown from " << privateBefore << " to "
        << largestPrivate << " bytes";
    EXPECT_EQ(privateDirBytes(), privateBefore) << "expected the private directory as before the load";
    EXPECT_EQ(filesInPrivateDir().size(), 6u) << "the six face files of the panorama shown";
    if (boundsAreMeaningful) {
        EXPECT_LT(peakGrowth, 200l << 10) << "expected the peak resident memory to grow by under 200 MiB, got "
                                           << peakGrowth << " KiB";
    }
}

// Every hostile picture gets the probe its manifest names: a panorama or an ordinary picture
// with the sentence that says why and its first warning, or a refusal with the error's sentence.
TEST(HostilePictures, EveryPictureGetsTheProbeOfItsManifest) {
    const fs::path directory = corpusDirectory.parent_path() / "pictures";
    std::ifstream in(directory / "manifest.tsv");
    std::string line;
    int pictures = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, probe, why, sentence, warning;
        std::getline(fields, file, '\t');
        std::getline(fields, probe, '\t');
        std::getline(fields, why, '\t');
        std::getline(fields, sentence, '\t');
        std::getline(fields, warning);
        SCOPED_TRACE(file + " (" + why + ")");
        ++pictures;
        const std::string path = (directory / file).string();
        if (probe == "refused") {
            try {
                probePanoramaPicture(path);
                ADD_FAILURE() << "expected the error \"" << sentence << "\", got a picture";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), (directory / sentence).string());
            }
            continue;
        }
        ASSERT_TRUE(probe == "panorama" || probe == "ordinary") << "unknown expectation " << probe;
        PanoramaPictureInfo info;
        ASSERT_NO_THROW(info = probePanoramaPicture(path));
        EXPECT_EQ(info.isPanorama, probe == "panorama");
        EXPECT_EQ(file + (info.isPanorama ? " is a 360° panorama: " : " is not a 360° panorama: ") + info.reason,
                  sentence);
        EXPECT_EQ(info.warnings.empty() ? std::string("-") : info.warnings.front(), warning);
    }
    EXPECT_GE(pictures, 20) << "manifest " << (directory / "manifest.tsv");
}

TEST(LoadLoop, TwoHundredLoadsKeepTexturesFaceFilesAndMemoryFlat) {
    testsupport::ensureGLContext();
    std::string directory = testsupport::makeTempDir() + "/";
    const std::string panoramas[2] = {directory + "first.skl", directory + "second.skl"};
    writeFile(panoramas[0], panoramaBytes(markedFaces(faceColours)));
    writeFile(panoramas[1], panoramaBytes(markedFaces(otherColours)));

    SimpleProject project;
    const int warmUp = 20, loads = 200;
    int texturesAfterWarmUp = -1;
    long memoryAfterWarmUp = 0;
    for (int load = 0; load < loads; ++load) {
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panoramas[load % 2]))) << "load " << load;
        ASSERT_EQ(project.faces.size(), 6u);
        ASSERT_EQ(filesInPrivateDir().size(), 6u) << "load " << load;
        if (load == warmUp) {
            texturesAfterWarmUp = liveTextures();
            memoryAfterWarmUp = residentKiB();
        }
        if (load > warmUp) {
            ASSERT_EQ(liveTextures(), texturesAfterWarmUp) << "load " << load;
        }
    }
    // Six face textures at most, plus whatever the context made for itself.
    EXPECT_GE(texturesAfterWarmUp, 6);
    EXPECT_EQ(materialManager().textureCache.size(), 6u);
    long memoryAtEnd = residentKiB();
    std::printf("resident memory after %d loads: %ld KiB, after %d: %ld KiB; %d live textures\n", warmUp,
                memoryAfterWarmUp, loads, memoryAtEnd, texturesAfterWarmUp);
    if (boundsAreMeaningful) {
        EXPECT_LE(memoryAtEnd - memoryAfterWarmUp, 2048) << "resident memory grew from " << memoryAfterWarmUp
                                                         << " KiB to " << memoryAtEnd << " KiB";
    }
    project.clearFaces();
    EXPECT_TRUE(filesInPrivateDir().empty());
}

}  // namespace
