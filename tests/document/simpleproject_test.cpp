// Loading panorama files into a project: the face files and their bytes, the replacement of a
// previous panorama, the checks of the size table, the refusal of what is not a regular file,
// and the errors of faces that cannot be decoded or written. Textures are made on a real OpenGL context.
#include "document/simpleproject.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <map>
#include <set>
#include "core/widepath.h"
#include "document/panoramaerror.h"
#include "materials/faceupload.h"
#include "materials/materialmanager.h"
#include "platform/tempdir.h"
#include "tests/document/panorama_fixtures.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/support/images/test_images.h"
#include "tests/support/gl/texture_state.h"

namespace {

using namespace fixtures;
namespace fs = std::filesystem;

std::string facePath(int i) { return platform::privateTempDir() + "jjj" + std::to_string(i) + ".jpg"; }

std::set<std::string> filesInPrivateDir() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::privateTempDir())) names.insert(entry.path().filename());
    return names;
}

class SimpleProjectLoading : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        directory = testsupport::makeTempDir() + "/";
        faces = markedFaces(faceColours);
        panorama = directory + "first.skl";
        writeFile(panorama, panoramaBytes(faces));
    }
    std::string directory, panorama;
    std::vector<std::string> faces;
};

TEST_F(SimpleProjectLoading, StartsEmptyAndBlack) {
    SimpleProject project;
    EXPECT_EQ(project.className, "SimpleProject");
    EXPECT_TRUE(project.faces.empty());
    EXPECT_EQ(project.fade, 0.0);
}

TEST_F(SimpleProjectLoading, WritesEachImageToItsFaceFileAndMakesItsTexture) {
    // Bytes after the sixth image are not read.
    writeFile(panorama, panoramaBytes(faces) + "trailing bytes");
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    ASSERT_EQ(project.faces.size(), 6u);
    EXPECT_EQ(project.fade, 1.0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(utf8FromWide(project.faces[i].first), facePath(i));
        EXPECT_EQ(readFile(facePath(i)), faces[i]) << "face file " << i << " does not hold image " << i;
        EXPECT_NE(project.faces[i].second, -1);
        EXPECT_TRUE(glIsTexture(GLuint(project.faces[i].second))) << "face " << i;
    }
    std::set<GLuint> distinct;
    for (auto& face : project.faces) distinct.insert(GLuint(face.second));
    EXPECT_EQ(distinct.size(), 6u);
}

TEST_F(SimpleProjectLoading, LaysOutTheBytesOfTheTableExample) {
    // Sizes 10..60 and 210 bytes: face 0 is bytes 24-33 of the file ("ABCDEFGHIJ", not a
    // JPEG), and the decoder's error, which quotes its first bytes, stops the load there.
    std::string body;
    for (int i = 0; i < 210; ++i) body += char('A' + i % 26);
    writeFile(panorama, tableThen({10, 20, 30, 40, 50, 60}, body));
    SimpleProject project;
    std::string sentence;
    try {
        project.loadPanorama(wideFromUtf8(panorama));
    } catch (const PanoramaError& error) {
        sentence = error.what();
    }
    EXPECT_EQ(sentence, panorama + ": face 0 (behind) is not a JPEG image (it starts with \"AB\")");
    EXPECT_TRUE(project.faces.empty());
    EXPECT_TRUE(filesInPrivateDir().empty()) << "a failed load leaves no face file behind";
}

// The names of every live texture of the context (glIsTexture over the names a test program
// uses), to show that a failed load deletes all it made.
std::set<GLuint> liveTextures() {
    std::set<GLuint> names;
    for (GLuint name = 1; name < 4096; ++name)
        if (glIsTexture(name)) names.insert(name);
    return names;
}

TEST_F(SimpleProjectLoading, SecondLoadReplacesTheFirstAndDeletesItsFiles) {
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    std::vector<GLuint> firstTextures;
    for (auto& face : project.faces) firstTextures.push_back(GLuint(face.second));

    auto others = markedFaces(otherColours);
    std::string second = directory + "second.skl";
    writeFile(second, panoramaBytes(others));
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(second)));
    ASSERT_EQ(project.faces.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(readFile(facePath(i)), others[size_t(i)]) << "face file " << i;
        EXPECT_EQ(utf8FromWide(project.faces[size_t(i)].first), facePath(i));
        EXPECT_EQ(materialManager().textureCache[facePath(i)], project.faces[size_t(i)].second) << "face " << i;
    }
    for (GLuint texture : firstTextures) EXPECT_FALSE(glIsTexture(texture)) << "texture " << texture << " of the first panorama";
    // Never more than six files.
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(project.faces.size(), 6u);
    EXPECT_EQ(filesInPrivateDir(),
              (std::set<std::string>{"jjj0.jpg", "jjj1.jpg", "jjj2.jpg", "jjj3.jpg", "jjj4.jpg", "jjj5.jpg"}));
}

TEST_F(SimpleProjectLoading, ClearFacesDeletesFilesAndTexturesAndGoesBlack) {
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    auto loaded = project.faces;
    fs::remove(facePath(4));  // a face file that is already gone is skipped
    project.clearFaces();
    EXPECT_TRUE(project.faces.empty());
    EXPECT_EQ(project.fade, 0.0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(fs::exists(facePath(i))) << "face file " << i;
        EXPECT_FALSE(glIsTexture(GLuint(loaded[i].second))) << "texture of face " << i;
    }
    {
        SimpleProject destroyed;
        ASSERT_NO_THROW(destroyed.loadPanorama(wideFromUtf8(panorama)));
    }
    EXPECT_TRUE(filesInPrivateDir().empty()) << "the destructor deletes the face files";
}

TEST_F(SimpleProjectLoading, RefusesFilesThatDoNotBackUpTheirTable) {
    const int32_t big = 0x7FFFFFFF;
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;  // the error's sentence
    };
    std::string sixImages;
    for (auto& face : faces) sixImages += face;
    std::vector<int32_t> realSizes;
    for (auto& face : faces) realSizes.push_back(int32_t(face.size()));
    auto withSize = [&](int index, int32_t size) {
        auto sizes = realSizes;
        sizes[index] = size;
        return sizes;
    };
    // Thousands are grouped with commas in the sentences.
    auto withCommas = [](int64_t number) {
        std::string digits = std::to_string(number), text;
        for (size_t i = 0; i < digits.size(); ++i) text += (i > 0 && (digits.size() - i) % 3 == 0 ? "," : "") + digits.substr(i, 1);
        return text;
    };
    const std::string imageBytes = withCommas(int64_t(sixImages.size()));
    const Case cases[] = {
        {"empty file", "", "bad.skl: the file is empty"},
        {"shorter than the table", std::string(23, '\0'), "bad.skl: the file ends after 23 bytes, inside its size table of 24 bytes"},
        {"negative size", tableThen(withSize(3, -5), sixImages), "bad.skl: the size table gives face 3 (left) a negative size (-5 bytes)"},
        {"last image runs past the end", tableThen(withSize(5, realSizes[5] + 1), sixImages),
         "bad.skl: the size table promises " + withCommas(realSizes[5] + 1) + " bytes for face 5 (down) but the file ends after " +
             withCommas(realSizes[5]) + " bytes of it"},
        {"first image runs past the end", tableThen(withSize(0, 3000000), sixImages),
         "bad.skl: the size table promises 3,000,000 bytes for face 0 (behind) but the file ends after " + imageBytes + " bytes of it"},
        {"sizes add up past 2^31", tableThen({big, big, 2, 0, 0, 0}, sixImages),
         "bad.skl: the size table promises 2,147,483,647 bytes for face 0 (behind) but the file ends after " + imageBytes + " bytes of it"},
        {"six largest sizes", tableThen({big, big, big, big, big, big}, sixImages),
         "bad.skl: the size table promises 2,147,483,647 bytes for face 0 (behind) but the file ends after " + imageBytes + " bytes of it"},
    };
    // The sentence the loader's error carries for `file`, or a note that it gave none.
    auto errorOf = [](SimpleProject& loader, const std::string& file) -> std::string {
        try {
            loader.loadPanorama(wideFromUtf8(file));
        } catch (const PanoramaError& error) {
            return error.what();
        }
        return "(no error)";
    };
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    auto loaded = project.faces;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = directory + "bad.skl";
        writeFile(bad, c.bytes);
        EXPECT_EQ(errorOf(project, bad), directory + c.expected) << "the sentence names the path opened";
        EXPECT_EQ(project.faces, loaded) << "the previous panorama must stay";
        EXPECT_EQ(project.fade, 1.0);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(readFile(facePath(i)), faces[i]) << "face file " << i;
            EXPECT_TRUE(glIsTexture(GLuint(loaded[i].second))) << "texture of face " << i;
        }
    }
    EXPECT_EQ(errorOf(project, directory + "missing.skl"), directory + "missing.skl: the file cannot be read (No such file or directory)");
    // A folder is no panorama.
    EXPECT_EQ(errorOf(project, directory), directory + ": the file cannot be read (it is a folder)");
    EXPECT_EQ(project.faces, loaded);
}

// The level-0 pixels of every face's texture, in face order.
std::vector<std::vector<unsigned char>> faceTextures(const SimpleProject& project);

// What a failed load must leave: the panorama shown before, exactly.
struct ShownPanorama {
    std::vector<std::pair<std::wstring, int>> faces;
    std::vector<std::vector<unsigned char>> textures;
    std::vector<std::string> files;
    std::map<std::string, int> cache;
    std::set<GLuint> live;
    double fade;
    static ShownPanorama of(const SimpleProject& project) {
        ShownPanorama shown{project.faces, faceTextures(project), {}, materialManager().textureCache, liveTextures(),
                            project.fade};
        for (int i = 0; i < 6; ++i) shown.files.push_back(fs::exists(facePath(i)) ? readFile(facePath(i)) : "(missing)");
        return shown;
    }
};

void expectUnchanged(const ShownPanorama& before, const SimpleProject& project, const std::string& what) {
    ShownPanorama after = ShownPanorama::of(project);
    EXPECT_EQ(after.faces, before.faces) << what << ": expected the faces shown before";
    EXPECT_TRUE(after.textures == before.textures) << what << ": expected the textures' pixels of before";
    EXPECT_EQ(after.files, before.files) << what << ": expected the face files of before";
    EXPECT_EQ(after.cache, before.cache) << what << ": expected the texture cache of before";
    EXPECT_EQ(after.live, before.live) << what << ": expected the live textures of before, none made or lost";
    EXPECT_EQ(after.fade, before.fade) << what;
    EXPECT_EQ(filesInPrivateDir(),
              (std::set<std::string>{"jjj0.jpg", "jjj1.jpg", "jjj2.jpg", "jjj3.jpg", "jjj4.jpg", "jjj5.jpg"}))
        << what << ": expected the six face files alone";
}

TEST_F(SimpleProjectLoading, AFaceThatFailsLeavesThePanoramaShownAndTheFirstFailureIsNamed) {
    // Faces are decoded on several threads; the sentence is that of a load that reads the faces
    // one after another and stops at the first that fails, and the panorama shown before stays
    // whole: faces, textures, face files and the texture cache.
    std::string wholeJpeg = faces[3];
    struct Case {
        std::vector<int> broken;
        std::string bytes;  // what the broken faces hold
        std::string expected;
    } cases[] = {
        {{0}, "This is no picture", "face 0 (behind) is not a JPEG image (it starts with \"Th\")"},
        {{3}, "This is no picture", "face 3 (left) is not a JPEG image (it starts with \"Th\")"},
        {{5}, "This is no picture", "face 5 (down) is not a JPEG image (it starts with \"Th\")"},
        {{2, 4}, "This is no picture", "face 2 (right) is not a JPEG image (it starts with \"Th\")"},
        {{4, 1}, "This is no picture", "face 1 (ahead) is not a JPEG image (it starts with \"Th\")"},
        // A JPEG that breaks off after its header.
        {{4}, wholeJpeg.substr(0, 20), "face 4 (up) cannot be decoded"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> broken = markedFaces(otherColours);
        for (int face : c.broken) broken[size_t(face)] = c.bytes;
        std::string path = directory + "broken.skl";
        writeFile(path, panoramaBytes(broken));
        SimpleProject project;
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
        ShownPanorama before = ShownPanorama::of(project);
        std::string sentence;
        try {
            project.loadPanorama(wideFromUtf8(path));
        } catch (const PanoramaError& error) {
            sentence = error.what();
        }
        std::string expected = path + ": " + c.expected;
        EXPECT_EQ(sentence.substr(0, expected.size()), expected) << "got: " << sentence;
        expectUnchanged(before, project, expected);
        // The panorama shown is still whole and drawn: a good load replaces it as ever.
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(directory + "first.skl")));
        EXPECT_EQ(project.faces.size(), 6u);
    }
}

TEST_F(SimpleProjectLoading, ATruncatedFileLeavesThePanoramaShown) {
    // Cut in the middle of face 4: the size table promises more than the file holds.
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    ShownPanorama before = ShownPanorama::of(project);
    std::string whole = panoramaBytes(markedFaces(otherColours));
    std::vector<std::string> others = markedFaces(otherColours);
    size_t cut = 24 + others[0].size() + others[1].size() + others[2].size() + others[3].size() + others[4].size() / 2;
    std::string truncated = directory + "truncated.skl";
    writeFile(truncated, whole.substr(0, cut));
    std::string sentence;
    try {
        project.loadPanorama(wideFromUtf8(truncated));
    } catch (const PanoramaError& error) {
        sentence = error.what();
    }
    std::string expected = truncated + ": the size table promises ";
    EXPECT_EQ(sentence.substr(0, expected.size()), expected) << "got: " << sentence;
    expectUnchanged(before, project, "a truncated file");
}

TEST_F(SimpleProjectLoading, WhatIsNotARegularFileIsRefusedAtOnceAndThePanoramaShownStays) {
    // A named pipe without a writer would block a plain open for ever, and a device never ends:
    // both are refused on their type, at once, in one sentence that names them.
    const std::string pipe = directory + "pipe.skl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
    const std::string device = directory + "zero.skl";
    fs::create_symlink("/dev/zero", device);
    struct Case {
        std::string path, sentence;
    };
    const Case cases[] = {
        {pipe, pipe + " is not a regular file (it is a named pipe)"},
        {device, device + " is not a regular file (it is a character device)"},
    };
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    ShownPanorama before = ShownPanorama::of(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string sentence = "(no error)";
        // Ten seconds is far beyond a refusal; a load blocked on the pipe is released then.
        PipeWatch watch(pipe, std::chrono::seconds(10));
        const auto began = std::chrono::steady_clock::now();
        try {
            project.loadPanorama(wideFromUtf8(c.path));
        } catch (const PanoramaError& error) {
            sentence = error.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_FALSE(watch.stop()) << "expected the load to return at once, got it blocked on the pipe for "
                                   << seconds << " s";
        EXPECT_EQ(sentence, c.sentence);
        expectUnchanged(before, project, c.path);
    }
}

TEST_F(SimpleProjectLoading, ALoadGivenUpLeavesThePanoramaShown) {
    // Given up at the first call, after a face was uploaded, and while the last face uploads:
    // the textures made so far go, the panorama shown stays.
    std::string second = directory + "second.skl";
    writeFile(second, panoramaBytes(markedFaces(otherColours)));
    struct GivenUp {};
    for (int facesBeforeGivingUp : {0, 1, 5}) {
        SimpleProject project;
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
        ShownPanorama before = ShownPanorama::of(project);
        std::set<GLuint> madeMeanwhile;
        int calls = 0;
        // After every slice of every face, however quick the faces are.
        project.uploadAnswerMilliseconds = 0;
        project.whileOpening = [&](int facesDone, double) {
            ++calls;
            for (GLuint name : liveTextures())
                if (!before.live.count(name)) madeMeanwhile.insert(name);
            if (facesDone >= facesBeforeGivingUp) throw GivenUp();
        };
        std::string what = "given up after " + std::to_string(facesBeforeGivingUp) + " faces";
        EXPECT_THROW(project.loadPanorama(wideFromUtf8(second)), GivenUp) << what;
        project.whileOpening = nullptr;
        EXPECT_GT(calls, 0) << what;
        if (facesBeforeGivingUp > 0) {
            EXPECT_FALSE(madeMeanwhile.empty()) << what << ": expected new textures seen while loading";
        }
        for (GLuint name : madeMeanwhile) EXPECT_FALSE(glIsTexture(name)) << what << ": texture " << name << " left behind";
        expectUnchanged(before, project, what);
    }
}

// The level-0 pixels of every face's texture, in face order.
std::vector<std::vector<unsigned char>> faceTextures(const SimpleProject& project) {
    std::vector<std::vector<unsigned char>> images;
    for (const auto& face : project.faces) {
        glBindTexture(GL_TEXTURE_2D, GLuint(face.second));
        images.push_back(testimages::boundTextureImage(GL_RGB));
    }
    return images;
}

// Waits until the background decoding has ended.
void waitForPrefetch(const SimpleProject& project) {
    ASSERT_TRUE(waitWhile([&] { return project.prefetching(); }))
        << "expected the background decoding to end, got it at work after five minutes";
}

TEST_F(SimpleProjectLoading, APrefetchedPanoramaLoadsAsAColdLoadWouldAndItsFacesAreNotDecodedAgain) {
    SimpleProject cold;
    ASSERT_NO_THROW(cold.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(cold.prefetchedFacesUsed, 0);
    std::vector<std::vector<unsigned char>> expected = faceTextures(cold);
    cold.clearFaces();

    std::string second = directory + "second.skl";
    writeFile(second, panoramaBytes(markedFaces(otherColours)));
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(second)));
    project.prefetchPanorama(wideFromUtf8(panorama));
    waitForPrefetch(project);
    // The panorama on screen is untouched by the decoding ahead.
    ASSERT_EQ(project.faces.size(), 6u);
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(project.prefetchedFacesUsed, 6);
    ASSERT_EQ(project.faces.size(), 6u);
    EXPECT_EQ(project.fade, 1.0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(readFile(facePath(i)), faces[size_t(i)]) << "face file " << i;
    std::vector<std::vector<unsigned char>> got = faceTextures(project);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(got[size_t(i)] == expected[size_t(i)]) << "texture of face " << i << " differs";
    // Used once: loading the file again decodes it.
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(project.prefetchedFacesUsed, 0);
}

TEST_F(SimpleProjectLoading, TexturesMadeAheadAreAdoptedWithTheirChainsAndShowWhatAColdLoadShows) {
    SimpleProject cold;
    ASSERT_NO_THROW(cold.loadPanorama(wideFromUtf8(panorama)));
    std::vector<std::vector<unsigned char>> expected = faceTextures(cold);
    cold.clearFaces();

    SimpleProject project;
    project.prefetchPanorama(wideFromUtf8(panorama));
    waitForPrefetch(project);
    int made = 0;
    while (project.makeTextureAhead()) ++made;
    EXPECT_EQ(made, 6);
    EXPECT_EQ(project.texturesMadeAhead(), 6);
    EXPECT_EQ(project.bytesDecodedAhead(), 0u) << "the pixels go once the textures are made";
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(project.prefetchedFacesUsed, 6);
    ASSERT_EQ(project.faces.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(readFile(facePath(i)), faces[size_t(i)]) << "face file " << i;
    // Final at once: the chains were made with the textures.
    EXPECT_FALSE(materialManager().faceChainsPending());
    std::vector<std::vector<unsigned char>> got = faceTextures(project);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(got[size_t(i)] == expected[size_t(i)]) << "texture of face " << i << " differs";
        glBindTexture(GL_TEXTURE_2D, GLuint(project.faces[size_t(i)].second));
        EXPECT_EQ(testimages::texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR) << "face " << i;
        EXPECT_GT(testimages::levelParameter(1, GL_TEXTURE_WIDTH), 0) << "face " << i << " has no level 1";
        EXPECT_EQ(materialManager().textureCache[facePath(i)], project.faces[size_t(i)].second) << "face " << i;
    }
    // A filtering changed since the textures were made: they are not used.
    project.prefetchPanorama(wideFromUtf8(panorama));
    waitForPrefetch(project);
    while (project.makeTextureAhead()) {
    }
    project.faceFiltering = FaceFiltering{false, -1.0f};
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(project.prefetchedFacesUsed, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(project.faces[0].second));
    EXPECT_EQ(testimages::texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

// The pixels of one level of the bound texture.
std::vector<unsigned char> boundLevel(int level) {
    std::vector<unsigned char> pixels(size_t(testimages::levelParameter(level, GL_TEXTURE_WIDTH)) *
                                      size_t(testimages::levelParameter(level, GL_TEXTURE_HEIGHT)) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

TEST_F(SimpleProjectLoading, LargeFacesAreMadeAheadInManySlicesAndEndAsALoadMakesThem) {
    // 2048-pixel faces: 12 MiB of base level and 4 MiB of chain each, so a face takes several
    // slices of FaceUpload::sliceBytes, one per call.
    const int side = 2048;
    std::vector<std::string> large;
    for (int i = 0; i < 6; ++i) {
        std::string file = directory + "large" + std::to_string(i) + ".jpg";
        testimages::writeJpeg(file, side, side, [i](int x, int y) {
            return testimages::Rgb{(x / 8 + i * 30) % 256, y / 8, (x ^ y) & 0xFF};
        });
        large.push_back(readFile(file));
    }
    std::string path = directory + "large.skl";
    writeFile(path, panoramaBytes(large));

    SimpleProject cold;
    ASSERT_NO_THROW(cold.loadPanorama(wideFromUtf8(path)));
    ASSERT_TRUE(materialManager().completeFaceChains());
    std::vector<std::vector<unsigned char>> base, below;
    for (const auto& face : cold.faces) {
        glBindTexture(GL_TEXTURE_2D, GLuint(face.second));
        base.push_back(boundLevel(0));
        below.push_back(boundLevel(1));
    }
    cold.clearFaces();

    SimpleProject project;
    project.prefetchPanorama(wideFromUtf8(path));
    waitForPrefetch(project);
    int calls = 0;
    while (project.makeTextureAhead()) ++calls;
    const int slicesPerFace = int((size_t(side) * side * 3 * 4 / 3) / FaceUpload::sliceBytes);
    EXPECT_GE(calls, 6 * slicesPerFace) << "expected each face made in " << slicesPerFace << " slices or more";
    EXPECT_EQ(project.texturesMadeAhead(), 6);
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(path)));
    EXPECT_EQ(project.prefetchedFacesUsed, 6);
    EXPECT_FALSE(materialManager().faceChainsPending()) << "textures made ahead come with their chains";
    for (int i = 0; i < 6; ++i) {
        glBindTexture(GL_TEXTURE_2D, GLuint(project.faces[size_t(i)].second));
        EXPECT_TRUE(boundLevel(0) == base[size_t(i)]) << "level 0 of face " << i << " differs from the load's";
        EXPECT_TRUE(boundLevel(1) == below[size_t(i)]) << "level 1 of face " << i << " differs from the load's";
    }
}

TEST_F(SimpleProjectLoading, TheDecodingBegunAtStartHoldsTheFirstFacesAndTheLoadTakesThem) {
    EXPECT_EQ(SimpleProject::decodeAtStart(""), nullptr) << "no panorama to open";
    EXPECT_EQ(SimpleProject::decodeAtStart(directory + "missing.skl"), nullptr) << "a file that is not there";
    SimpleProject cold;
    ASSERT_NO_THROW(cold.loadPanorama(wideFromUtf8(panorama)));
    std::vector<std::vector<unsigned char>> expected = faceTextures(cold);
    cold.clearFaces();

    std::unique_ptr<PanoramaPrefetch> decoding = SimpleProject::decodeAtStart(panorama);
    ASSERT_NE(decoding, nullptr);
    waitWhile([&] { return decoding->busy(); });
    // As many faces as a load holds decoded at once: the one uploading and two ahead.
    EXPECT_EQ(decoding->facesDecoded(), 3);
    SimpleProject project;
    project.adoptPrefetch(std::move(decoding));
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    EXPECT_EQ(project.prefetchedFacesUsed, 3);
    ASSERT_EQ(project.faces.size(), 6u);
    std::vector<std::vector<unsigned char>> got = faceTextures(project);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(got[size_t(i)] == expected[size_t(i)]) << "texture of face " << i << " differs";
}

TEST_F(SimpleProjectLoading, APrefetchOfAnotherOrAChangedFileIsNotUsed) {
    std::string second = directory + "second.skl";
    std::vector<std::string> others = markedFaces(otherColours);
    struct Case {
        const char* what;
        bool rewrite;  // the prefetched file is rewritten with the second panorama's faces
        std::string loaded;
    } cases[] = {{"another file", false, second}, {"the file rewritten", true, panorama}};
    for (const Case& c : cases) {
        writeFile(panorama, panoramaBytes(faces));
        writeFile(second, panoramaBytes(others));
        timespec old[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, panorama.c_str(), old, 0), 0);
        SimpleProject project;
        project.prefetchPanorama(wideFromUtf8(panorama));
        waitForPrefetch(project);
        if (c.rewrite) writeFile(panorama, panoramaBytes(others));
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(c.loaded))) << c.what;
        EXPECT_EQ(project.prefetchedFacesUsed, 0) << c.what;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(readFile(facePath(i)), others[size_t(i)]) << c.what << ": face file " << i;
        // The second panorama's colours, not the first's: the centre pixel of face 0.
        glBindTexture(GL_TEXTURE_2D, GLuint(project.faces[0].second));
        std::vector<unsigned char> pixels = testimages::boundTextureImage(GL_RGB);
        size_t centre = (size_t(faceSide / 2) * faceSide + faceSide / 2) * 3;
        EXPECT_NEAR(pixels[centre], otherColours[0].red, 8) << c.what;
        EXPECT_NEAR(pixels[centre + 1], otherColours[0].green, 8) << c.what;
        EXPECT_NEAR(pixels[centre + 2], otherColours[0].blue, 8) << c.what;
    }
}

TEST_F(SimpleProjectLoading, APrefetchedPanoramaWithABrokenFaceFailsAsAColdLoadFails) {
    std::vector<std::string> broken = faces;
    broken[3] = "This is no picture";
    std::string path = directory + "broken.skl";
    writeFile(path, panoramaBytes(broken));
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    ShownPanorama before = ShownPanorama::of(project);
    project.prefetchPanorama(wideFromUtf8(path));
    waitForPrefetch(project);
    // Two of the three faces before the broken one become textures ahead.
    ASSERT_TRUE(project.makeTextureAhead());
    ASSERT_TRUE(project.makeTextureAhead());
    ASSERT_EQ(project.texturesMadeAhead(), 2);
    std::string sentence;
    try {
        project.loadPanorama(wideFromUtf8(path));
    } catch (const PanoramaError& error) {
        sentence = error.what();
    }
    EXPECT_EQ(sentence, path + ": face 3 (left) is not a JPEG image (it starts with \"Th\")");
    EXPECT_EQ(project.prefetchedFacesUsed, 3) << "the faces before the broken one come decoded";
    // The panorama shown stays, and the textures made ahead go with the failed load.
    expectUnchanged(before, project, "a prefetched panorama with a broken face");
}

TEST_F(SimpleProjectLoading, ExactlyFilledAndEmptyTablesAreAccepted) {
    // The images end exactly at the end of the file: accepted.
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
    // All sizes 0: the table is consistent, but an empty face is not a decodable image.
    std::string empty = directory + "empty-faces.skl";
    writeFile(empty, tableThen({0, 0, 0, 0, 0, 0}, ""));
    ShownPanorama before = ShownPanorama::of(project);
    EXPECT_THROW(project.loadPanorama(wideFromUtf8(empty)), std::exception);
    expectUnchanged(before, project, "empty faces");
}

TEST_F(SimpleProjectLoading, OpensPathsWithCharactersBeyondAscii) {
    std::string path = directory + "\xC3\xBC" "ber \xE5\x85\xA8\xE6\x99\xAF \xF0\x9F\x8C\x84.skl";  // über 全景 🌄
    writeFile(path, panoramaBytes(faces));
    std::wstring wide = L"\u00FCber \u5168\u666F \U0001F304.skl";
    SimpleProject project;
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(directory) + wide));
    EXPECT_EQ(project.faces.size(), 6u);
}

TEST_F(SimpleProjectLoading, AFaceFileThatCannotBeCreatedIsAnErrorNamingIt) {
    // A directory in the way of the file a new face is unpacked into (beside the face files of
    // the panorama shown): the sentence names the temporary folder and the panorama, and the
    // panorama shown stays.
    std::string second = directory + "second.skl";
    writeFile(second, panoramaBytes(markedFaces(otherColours)));
    for (int blocked : {0, 3}) {
        SimpleProject project;
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(panorama)));
        ShownPanorama before = ShownPanorama::of(project);
        std::string newFile = platform::privateTempDir() + "jjj" + std::to_string(blocked) + ".new.jpg";
        fs::create_directory(newFile);
        std::string sentence;
        try {
            project.loadPanorama(wideFromUtf8(second));
        } catch (const PanoramaError& error) {
            sentence = error.what();
        }
        // The sentence names the temporary folder, never the face file inside it.
        std::string folder = fs::path(platform::privateTempDir()).parent_path().parent_path().string();
        EXPECT_EQ(sentence, "The temporary folder " + folder + " cannot be written (Is a directory): the faces of " +
                                second + " cannot be unpacked there");
        EXPECT_EQ(sentence.find("jjj"), std::string::npos) << "got: " << sentence;
        fs::remove(newFile);
        expectUnchanged(before, project, "face file " + std::to_string(blocked) + " blocked");
        ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(second)));
        EXPECT_EQ(project.faces.size(), 6u);
    }
}

TEST(PrivateTempDir, IsPrivateAndInTheTemporaryDirectory) {
    std::string directory = platform::privateTempDir();
    ASSERT_EQ(directory.back(), '/');
    EXPECT_EQ(platform::privateTempDir(), directory) << "one directory per process";
    struct stat info;
    ASSERT_EQ(stat(directory.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const char* tmpdir = getenv("TMPDIR");
    std::string parent = tmpdir && *tmpdir ? tmpdir : "/tmp";
    EXPECT_EQ(fs::path(directory).parent_path().parent_path(), fs::path(parent).lexically_normal())
        << "directory " << directory;
}

}  // namespace
