// The status file for the end-to-end tests: its text for given states, rewrites only on change,
// by rename, the rest rules of ticks, input and modal waits, and no file without a path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include "app/statusreport.h"
#include "tests/support/core/temp_dir.h"

namespace {

// The reporter tests drive a StatusReporter, mostly on a file in a fresh temporary folder, and
// read the result back through readFile and fields. State reaches the file by publish, or by calls
// that write on their own, such as frameTick and dialogShown; sequence() counts the writes that
// succeeded. inodeOf tells a file renamed into place from one rewritten where it lay. The two
// formatting functions are tested directly, without a file. A file that cannot be opened reads as
// empty text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits each line at its first '=', so a value may contain more of them; lines without one are
// dropped. Asking the map for a field that was not written gives an empty string, so a missing
// field looks like an empty one.
std::map<std::string, std::string> fields(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) out[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return out;
}

// A file renamed over another brings its own inode, while one written in place keeps the old
// number.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    // Throwing makes the test fail here; a fixed return value would let two failed calls compare
    // as the same file.
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    return info.st_ino;
}

// The whole text is compared, so names, order and line ends are all fixed. The first state has
// nothing set and pins the defaults.
TEST(StatusReportTest, FormatsEveryFactInItsOrderWithTextEscaped) {
    ViewerStatus quiet;
    ViewerStatus busy;
    busy.frames = 412;
    busy.input = 7;
    // The two escaped bytes are one letter in UTF-8 and must come out unchanged. The hex escape
    // ends at 'm', which is no hex digit.
    busy.panorama = "folder with spaces/\xCE\xA9mega.skl";
    busy.shown = busy.fadedIn = busy.atRest = busy.trimmed = true;
    busy.playing = busy.animating = busy.opening = busy.prefetching = busy.dialog = busy.error = busy.fullScreen = true;
    busy.openedFaces = 3;
    busy.chains = true;
    busy.decodedAhead = 5;
    busy.prefetched = 4;
    // Holds a quote, a backslash and a line break. In the file the quotes stay, the backslash is
    // doubled and the break becomes the two characters \n, so the error still fills one line.
    busy.errorText = "Cannot open \"a\\b\"\nsecond line";
    busy.width = 1280;
    busy.height = 1024;
    // The angles are kept as text, so one that was not set is written as an empty field and not as
    // 0.00. The scale is a number and has a default, written as 1.00.
    busy.fov = "120.00";
    busy.heading = "-90.25";
    busy.elevation = "89.50";
    busy.scale = 1.75;
    busy.tooltip = "Open a panorama (Ctrl+F1)";
    struct Case {
        const ViewerStatus* status;
        uint64_t sequence;
        const char* expected;
    } cases[] = {
        {&quiet, 1,
         "sequence=1\nframes=0\ninput=0\npanorama=\nshown=0\nfaded_in=0\nat_rest=0\ntrimmed=0\nplaying=0\n"
         "animating=0\nopening=0\nopened_faces=0\nchains=0\nprefetching=0\ndecoded_ahead=0\nprefetched=0\ndialog=0\nerror=0\nerror_text=\nwidth=0\nheight=0\nfull_screen=0\nfov=\nheading=\nelevation=\n"
         "scale=1.00\ntooltip=\n"},
        {&busy, 99,
         "sequence=99\nframes=412\ninput=7\npanorama=folder with spaces/\xCE\xA9mega.skl\nshown=1\nfaded_in=1\n"
         "at_rest=1\ntrimmed=1\nplaying=1\nanimating=1\nopening=1\nopened_faces=3\nchains=1\nprefetching=1\ndecoded_ahead=5\nprefetched=4\ndialog=1\nerror=1\nerror_text=Cannot open \"a\\\\b\"\\nsecond line\n"
         "width=1280\nheight=1024\nfull_screen=1\nfov=120.00\nheading=-90.25\nelevation=89.50\n"
         "scale=1.75\ntooltip=Open a panorama (Ctrl+F1)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatViewerStatus(*c.status, c.sequence), c.expected);
}

// The sign has to be settled after rounding: -0.001 rounds to zero and must lose its minus, while
// -89.499 becomes -89.50 and keeps it. 179.996 rounds up to 180.00.
TEST(StatusReportTest, AnglesHaveTwoDecimalsAndNoNegativeZero) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {{0.0, "0.00"}, {-0.001, "0.00"}, {-0.0, "0.00"}, {89.5, "89.50"}, {-89.499, "-89.50"},
                 {179.996, "180.00"}, {-45.126, "-45.13"}, {120.0, "120.00"}};
    for (const Case& c : cases)
        EXPECT_EQ(statusDegrees(c.value), c.expected) << "for " << c.value;
}

TEST(StatusReportTest, RewritesByRenameOnlyWhenTheStateChanged) {
    std::string folder = testsupport::makeTempDir();
    std::string path = folder + "/status";
    StatusReporter reporter(path);
    ASSERT_TRUE(reporter.enabled());
    // state() gives access to the reporter's own state; changing it writes nothing until publish.
    reporter.state().width = 829;
    reporter.state().height = 593;
    reporter.publish();
    EXPECT_EQ(reporter.sequence(), 1u);
    EXPECT_EQ(fields(readFile(path))["width"], "829");
    ino_t first = inodeOf(path);
    // A reader that opened the file before the rewrite keeps reading the whole old text.
    std::ifstream earlyReader(path, std::ios::binary);

    // Nothing changed since the last write, so both the number and the inode must stay; a rewrite
    // with equal text would still bring a new inode.
    reporter.publish();
    EXPECT_EQ(reporter.sequence(), 1u) << "an unchanged state must not be written again";
    EXPECT_EQ(inodeOf(path), first);

    reporter.state().fullScreen = true;
    reporter.publish();
    EXPECT_EQ(reporter.sequence(), 2u);
    // earlyReader still holds the old file open, so its inode number cannot have been given to the
    // new file and the comparison is reliable.
    EXPECT_NE(inodeOf(path), first) << "expected a new file renamed over the old one";
    auto now = fields(readFile(path));
    EXPECT_EQ(now["sequence"], "2");
    EXPECT_EQ(now["full_screen"], "1");
    std::stringstream old;
    // The stream was opened before the rewrite but is read only now. Had the file been rewritten
    // in place, it could show full_screen=1 or a mixture of both texts.
    old << earlyReader.rdbuf();
    EXPECT_EQ(fields(old.str())["full_screen"], "0");
    EXPECT_EQ(fields(old.str())["sequence"], "1");
    // Nothing but the status file is left beside it.
    std::vector<std::string> names;
    // Listed after two writes: a temporary file that was not renamed away would appear as a second
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"status"});
    std::filesystem::remove_all(folder);
}

// The file is read as UTF-8 text: a name that is not UTF-8 is written with its bad bytes escaped,
// a line break in a name cannot start a line of its own.
TEST(StatusReportTest, APanoramaNameThatIsNotUtf8IsWrittenEscaped) {
    struct Case {
        const char* what;
        std::string opened;
        std::string written;
    };
    // The name is escaped twice. The byte E9 first becomes the text \xe9, and the status format
    // then doubles the backslash, so the file holds \\xe9. The line break goes the same way to
    // \\x0a, unlike one in an error text, which becomes \n.
    const Case cases[] = {
        {"UTF-8 name as it is", "/p/\xC3\xA4.skl", "/p/\xC3\xA4.skl"},
        {"Latin-1 byte", "/p/c\xE9.jpg", "/p/c\\\\xe9.jpg"},
        {"line break", "/p/a\nb.skl", "/p/a\\\\x0ab.skl"},
    };
    for (const Case& c : cases) {
        std::string folder = testsupport::makeTempDir();
        std::string path = folder + "/status";
        StatusReporter reporter(path);
        // Only notes the name; the publish that follows writes it.
        reporter.panoramaOpened(c.opened);
        reporter.publish();
        EXPECT_EQ(fields(readFile(path))["panorama"], c.written) << c.what;
        std::filesystem::remove_all(folder);
    }
}

// One reporter goes through all five ticks, so the frame count adds up: it rises with the first
// two, which drew, and stays at 2 for the rest.
TEST(StatusReportTest, AtRestOnlyAfterATickThatFoundTheFrameCurrentAndNothingMoving) {
    std::string folder = testsupport::makeTempDir();
    std::string path = folder + "/status";
    StatusReporter reporter(path);
    // The four flags are the arguments of frameTick in order; the strings are the fields expected
    // in the file after that tick.
    struct Tick {
        bool drawn, current, settled, trimmed;
        const char* atRest;
        const char* trimmedField;
        const char* frames;
    } ticks[] = {
        {true, true, false, false, "0", "0", "1"},   // drawn, but a smoothed value still moves
        {true, true, true, false, "1", "0", "2"},    // drawn and settled
        {false, true, true, false, "1", "0", "2"},   // nothing changed, nothing drawn
        {false, true, true, true, "1", "1", "2"},    // long enough at rest for the heap trim
        {false, false, true, true, "0", "0", "2"},   // a frame that could not be drawn
    };
    for (const Tick& tick : ticks) {
        // Each tick writes the file without a publish. In the last row settled and trimmed are
        // both passed as true, yet both fields read 0, because the picture is not current: a trim
        // is reported only together with rest.
        reporter.frameTick(tick.drawn, tick.current, tick.settled, tick.trimmed);
        auto now = fields(readFile(path));
        EXPECT_EQ(now["at_rest"], tick.atRest);
        EXPECT_EQ(now["trimmed"], tick.trimmedField);
        EXPECT_EQ(now["frames"], tick.frames);
    }
    std::filesystem::remove_all(folder);
}

// Each part starts from a state at rest, brings one event that ends the rest, and shows that rest
// comes back through a later tick and not by the end of the event.
TEST(StatusReportTest, InputDialogsAndErrorBoxesEndTheRestUntilTheNextTick) {
    std::string folder = testsupport::makeTempDir();
    std::string path = folder + "/status";
    StatusReporter reporter(path);
    reporter.frameTick(true, true, true, false);
    ASSERT_EQ(fields(readFile(path))["at_rest"], "1");

    // Input is written by the tick that has seen its effect, with the rest judged again.
    reporter.inputHandled();
    // The input is counted in memory but the file still holds the old number; a reader that sees 1
    // therefore sees a state judged after the input.
    EXPECT_EQ(fields(readFile(path))["input"], "0");
    reporter.frameTick(false, true, false, false);
    EXPECT_EQ(fields(readFile(path))["input"], "1");
    EXPECT_EQ(fields(readFile(path))["at_rest"], "0");
    reporter.frameTick(true, true, true, false);
    // An ASSERT, since the at_rest=0 expected of the dialog proves nothing unless the file said 1
    // before.
    ASSERT_EQ(fields(readFile(path))["at_rest"], "1");

    // A modal wait is written at once, since no tick runs while it lasts.
    reporter.dialogShown(true);
    auto now = fields(readFile(path));
    EXPECT_EQ(now["dialog"], "1");
    EXPECT_EQ(now["at_rest"], "0");
    reporter.dialogShown(false);
    EXPECT_EQ(fields(readFile(path))["dialog"], "0");
    EXPECT_EQ(fields(readFile(path))["at_rest"], "0") << "the picture before the dialog may be outdated";

    reporter.errorBoxShown("Cannot open the panorama \"x.skl\".");
    now = fields(readFile(path));
    EXPECT_EQ(now["error"], "1");
    EXPECT_EQ(now["error_text"], "Cannot open the panorama \"x.skl\".");
    // The same arguments give rest once the box is closed, so here it is the open box alone that
    // holds it back.
    reporter.frameTick(false, true, true, false);
    EXPECT_EQ(fields(readFile(path))["at_rest"], "0") << "not at rest while the error box is open";
    // Closing clears the flag but keeps the text, so a reader that comes after the box has gone
    // can still learn what it said.
    reporter.errorBoxClosed();
    now = fields(readFile(path));
    EXPECT_EQ(now["error"], "0");
    EXPECT_EQ(now["error_text"], "Cannot open the panorama \"x.skl\".");
    EXPECT_EQ(now["at_rest"], "0");
    reporter.frameTick(false, true, true, false);
    EXPECT_EQ(fields(readFile(path))["at_rest"], "1");

    // No publish is needed: the next tick writes the new name.
    reporter.panoramaOpened("b second.skl");
    reporter.frameTick(true, true, false, false);
    EXPECT_EQ(fields(readFile(path))["panorama"], "b second.skl");
    std::filesystem::remove_all(folder);
}

TEST(StatusReportTest, WritesNothingWithoutAPath) {
    // The test process runs without SKYLUMEN_STATUS_FILE: the viewer's reporter is off.
    ASSERT_EQ(std::getenv("SKYLUMEN_STATUS_FILE"), nullptr);
    EXPECT_FALSE(viewerStatus().enabled());

    std::string folder = testsupport::makeTempDir();
    std::filesystem::path previous = std::filesystem::current_path();
    // The empty folder becomes the current one, so that a file written under an empty or relative
    // name would land where the last check looks.
    std::filesystem::current_path(folder);
    StatusReporter reporter("");
    // These calls write at once when there is a path; here none may create a file or raise the
    // sequence number.
    reporter.frameTick(true, true, true, true);
    reporter.errorBoxShown("text");
    reporter.dialogShown(true);
    reporter.publish();
    // The current folder belongs to the whole process, so it is put back before this one is
    // removed.
    std::filesystem::current_path(previous);
    EXPECT_EQ(reporter.sequence(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a reporter without a path wrote a file";
    std::filesystem::remove_all(folder);
}

// The parent folder does not exist at first, so creating the temporary file fails on both ticks.
// The second failure must stay silent, but the attempts must go on.
TEST(StatusReportTest, AFailedWriteIsReportedOnceAndTriedAgain) {
    std::string folder = testsupport::makeTempDir();
    std::string path = folder + "/missing/status";
    StatusReporter reporter(path);
    testing::internal::CaptureStderr();
    reporter.frameTick(true, true, true, false);
    reporter.frameTick(true, true, true, false);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("status file: cannot create a temporary file beside " + path + ": No such file or directory"),
              std::string::npos)
        << errors;
    // First and last occurrence are the same when the text occurs once; the check above has
    // already ruled out that it does not occur at all.
    EXPECT_EQ(errors.find("status file:"), errors.rfind("status file:")) << "expected one report, got: " << errors;
    EXPECT_EQ(reporter.sequence(), 0u);

    std::filesystem::create_directory(folder + "/missing");
    reporter.frameTick(true, true, true, false);
    // The sequence number counts successful writes, so it is 1, while frames is 3, because the two
    // ticks whose write failed were counted too.
    EXPECT_EQ(reporter.sequence(), 1u);
    EXPECT_EQ(fields(readFile(path))["frames"], "3");
    std::filesystem::remove_all(folder);
}

TEST(StatusReportTest, ALinkPutInTheWayIsNeverWrittenThrough) {
    // Another user who can write the status file's folder plants links at the names a writer
    // might use; the file they point to stays as it was, and the status file is written.
    std::string folder = testsupport::makeTempDir();
    std::string path = folder + "/status", victim = folder + "/victim";
    std::ofstream(victim) << "kept";
    // Each name is a link to the victim file; a writer that opened one of them for writing would
    // replace the text "kept".
    for (const char* name : {"/status.new", "/status.tmp", "/.status.new"})
        std::filesystem::create_symlink(victim, folder + name);
    StatusReporter reporter(path);
    reporter.frameTick(true, true, true, false);
    EXPECT_EQ(reporter.sequence(), 1u);
    EXPECT_EQ(readFile(victim), "kept");
    EXPECT_EQ(fields(readFile(path))["frames"], "1");
    // The status file must be a plain file of its own. readFile follows links, so reading the text
    // alone would not tell.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    std::filesystem::remove_all(folder);
}

}  // namespace
