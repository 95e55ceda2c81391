// Command-line handling of the panorama tool: argument checks, then the command. Every output
// is written through a temporary file beside it that is renamed into place.
#include "tools/sklcommands.h"
#include <sys/stat.h>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>
#include "core/filebytes.h"
#include "core/parallel.h"
#include "core/text.h"
#include "document/panoramabudget.h"
#include "document/panoramaerror.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"
#include "images/panoramapicture.h"
#include "images/pngimage.h"
#include "images/tiffimage.h"
#include "images/jpegencoder.h"
#include "platform/memorypolicy.h"
#include "tools/cuberesample.h"
#include "tools/cubelayouts.h"
#include "tools/layoutfiles.h"
#include "skylumen_version.h"
#include "tools/seamcheck.h"
#include "tools/demoscene.h"
#include "core/paths.h"
#include "tools/panoramacheck.h"
#include "tools/panoramafile.h"
#include "tools/progress.h"
#include "tools/thumbnail.h"
#include "images/panoramapicture.h"
#include "tools/viewrender.h"

namespace {

// Turns a command line into one panorama operation and an exit status. runSkl hands the arguments
// to runCommand, which finds the command in commands(), lets parse split options from files,
// registers the inputs as protected and calls the command's function. Wrong usage comes back as
// the return value of usageError, while unusable inputs and failed writes are thrown and become
// status 1 in runCommand's catch blocks. Files written here go through writeFileAtomically. The
// functions share commandInUse, kept per thread and set before parsing, so that a usage error can
// point to the right help.
const char* const usageText =
    "usage: skl pack FACE0 FACE1 FACE2 FACE3 FACE4 FACE5 -o OUT.skl\n"
    "       skl pack --from cubemap PX NX PY NY PZ NZ -o OUT.skl [--ahead pz|nz|px|nx]\n"
    "       skl pack --from cross|strip IMAGE -o OUT.skl [--ahead F] [--quality Q]\n"
    "       skl unpack IN.skl -o DIR [--to faces|cubemap] [--ahead F]\n"
    "       skl unpack IN.skl --to cross|strip -o IMAGE [--ahead F] [--quality Q]\n"
    "       skl info IN.skl|PICTURE\n"
    "       skl fix IN.skl -o OUT.skl\n"
    "       skl from-equirect IN -o OUT.skl [--size N] [--quality Q] [--png-faces DIR]\n"
    "       skl to-equirect IN.skl -o OUT.jpg|OUT.png [--width W] [--quality Q]\n"
    "       skl render IN.skl|PICTURE -o VIEW.png [--yaw DEG] [--pitch DEG] [--fov DEG] [--size WxH]\n"
    "       skl demo -o OUT.skl [--size N]\n"
    "       skl demo --equirect OUT.jpg [--width W]\n"
    "       skl demo --faces DIR [--size N]\n"
    "       skl thumbnail -s SIZE IN.skl|PICTURE OUT.png\n"
    "       skl COMMAND --help\n"
    "       skl --version\n"
    "\n"
    "IN.skl: a panorama file, a size table and six JPEG faces of a cube. PICTURE: a 360° picture,\n"
    "an equirectangular JPEG, PNG or TIFF (twice as wide as high, or saying so in its\n"
    "photo-sphere metadata), as phones and 360° cameras save them.\n"
    "\n"
    "Exit status: 0 done, 1 an input or the output could not be used, 2 wrong usage.\n";

// Both texts are function-local statics, built on the first call. layoutsHelp has to stay ahead of
// the map, because the pack and unpack entries append it while the map is being built.
const std::map<std::string, std::string>& commandHelp() {
    // The layouts that pack takes and unpack writes, said once for both.
    static const std::string layoutsHelp =
        "Layouts (--from, --to):\n"
        "  faces    six files in the panorama's own order (the default), byte for byte.\n"
        "  cubemap  six files px nx py ny pz nz, the OpenGL cube map: each face and its s, t as the\n"
        "           OpenGL table gives them, the first row at t = 0, +Y up. --ahead names the face\n"
        "           of the start view: pz (default; +X right, the faces as pictures seen from the\n"
        "           centre), nz (pz turned half round, -X right: engines that look down -z, px\n"
        "           their left face), px or nx (pz turned a quarter right or left). Each turns\n"
        "           the cube about the vertical; none mirrors it.\n"
        "  cross    one image of 4 x 3 squares, each upright as seen from the centre:\n"
        "                 +----+\n"
        "                 | up |\n"
        "           +----+----+-----+------+\n"
        "           |left|ahd.|right|behind|\n"
        "           +----+----+-----+------+\n"
        "                 |down|\n"
        "                 +----+\n"
        "  strip    one image of six squares: | px | nx | py | ny | pz | nz | (as cubemap, --ahead).\n";
    // The keys must match the names in commands(). runCommand looks a name up with at() before it
    // enters its try block, so a command without an entry here would let std::out_of_range escape
    // when its help is asked for.
    static const std::map<std::string, std::string> help = {
        {"pack",
         "usage: skl pack FACE0 FACE1 FACE2 FACE3 FACE4 FACE5 -o OUT.skl\n"
         "       skl pack --from cubemap PX NX PY NY PZ NZ -o OUT.skl [--ahead pz|nz|px|nx]\n"
         "       skl pack --from cross|strip IMAGE -o OUT.skl [--ahead F] [--quality Q]\n"
         "Writes a panorama from six JPEG images, in face order: behind (y = -1), ahead (y = +1),\n"
         "right (x = +1), left (x = -1), above (z = +1), below (z = -1). Each input must decode.\n"
         "--from takes the faces from another layout. Cube-map faces are turned and mirrored\n"
         "losslessly where the JPEG is whole blocks (MCUs) for the turn, otherwise decoded and\n"
         "encoded at quality 95, which is said on standard error. A cross or strip (JPEG or PNG) is\n"
         "cut into faces encoded at quality Q (1..100, default 92).\n" +
             layoutsHelp},
        {"unpack",
         "usage: skl unpack IN.skl -o DIR [--to faces|cubemap] [--ahead F]\n"
         "       skl unpack IN.skl --to cross|strip -o IMAGE [--ahead F] [--quality Q]\n"
         "Writes the six images of the panorama to DIR/face0.jpg .. DIR/face5.jpg, byte for byte as\n"
         "the file holds them. DIR is made when it does not exist. --to cubemap writes DIR/px.jpg ..\n"
         "DIR/nz.jpg, turned losslessly where the JPEG allows; --to cross or strip writes one image,\n"
         "PNG when its name ends in .png, otherwise JPEG at quality Q (1..100, default 92).\n" +
             layoutsHelp},
        {"info",
         "usage: skl info IN.skl|PICTURE\n"
         "Prints the size table and, for each face, its JPEG size in pixels, colour space and whether\n"
         "it is progressive, then any problems one a line (sizes the file does not back, faces that do\n"
         "not decode, faces of different sizes, faces not square or not a power of two, bytes after\n"
         "the last face). Exits with 1 when the viewer would not show the file.\n"
         "When the faces are squares of one size it also measures how well they meet along the cube's\n"
         "twelve edges (the mean difference of the border pixels of the two faces, in 8-bit levels, at\n"
         "reduced scale) and warns of each edge that is far off, naming the two faces, with the turn,\n"
         "mirror or swap of one face that makes every edge meet when there is one.\n"
         "A JPEG, PNG or TIFF picture (known by its first bytes) is read without decoding its pixels:\n"
         "info says why it is a 360° panorama (GPano:ProjectionType equirectangular in its photo-sphere\n"
         "XMP metadata, or twice as wide as high without it), the part of the sphere it covers (the\n"
         "GPano cropped area) and its start view (GPano:InitialView*, heading measured from\n"
         "GPano:PoseHeadingDegrees), with a warning for each metadata value it cannot use. A picture\n"
         "that is not a panorama is named in one sentence, with status 1.\n"},
        {"fix",
         "usage: skl fix IN.skl -o OUT.skl\n"
         "Writes the panorama with the fix that skl info names for faces that do not meet (a face\n"
         "turned or mirrored, two faces swapped, or six faces packed in cube-map order), turning\n"
         "losslessly where the JPEG allows (otherwise at quality 95, said on standard error). Faces\n"
         "that already meet are written unchanged; exits with 1 when no fix makes every edge meet.\n"},
        {"from-equirect",
         "usage: skl from-equirect IN -o OUT.skl [--size N] [--quality Q] [--png-faces DIR]\n"
         "Cuts an equirectangular panorama (width twice the height; the centre looks ahead, the top\n"
         "row is the zenith) into the six faces of a panorama. Photo-sphere XMP metadata is honoured\n"
         "as skl info reports it: a partial panorama (GPano cropped area) is placed where it lies on\n"
         "the sphere, the rest black, and the face ahead looks at the initial view's heading. IN is a\n"
         "JPEG, PNG (8 or 16 bits) or\n"
         "TIFF (8 or 16 bits, strips or tiles) image; 16-bit samples are rounded to 8 bits. N: face\n"
         "size, a power of two from 8 to 16384, the largest texture side the viewer shows (default:\n"
         "the power of two nearest to the width / pi, at most 4096); a size above width / pi, more\n"
         "than the source holds, is made with a warning. Q: JPEG quality 1..100 (default 92).\n"
         "--png-faces also writes the faces, before JPEG coding, as DIR/face0.png .. DIR/face5.png\n"
         "(for measuring the conversion without coding losses). On a terminal, progress is shown\n"
         "on standard error.\n"},
        {"to-equirect",
         "usage: skl to-equirect IN.skl -o OUT.jpg|OUT.png [--width W] [--quality Q]\n"
         "Writes the panorama as an equirectangular JPEG image W x W/2 (W even, default four times\n"
         "the face size, at most 65500). Q: JPEG quality 1..100 (default 92). On a terminal,\n"
         "progress is shown on standard error.\n"},
        {"render",
         "usage: skl render IN.skl|PICTURE -o VIEW.png [--yaw DEG] [--pitch DEG] [--fov DEG] [--size WxH]\n"
         "Draws one view of the panorama (a .skl file or a 360° picture: an equirectangular JPEG,\n"
         "PNG or TIFF) as the viewer shows it, offscreen (no display needed), and writes it as a PNG\n"
         "image. Yaw 0, pitch 0 is the viewer's start view; positive yaw turns right, positive\n"
         "pitch looks up (-90..90; as in the viewer, the view stops 0.5 degrees short of each\n"
         "pole); fov is the vertical field of view, 1..179 (default 90); size defaults to 1280x720.\n"},
        {"demo",
         "usage: skl demo -o OUT.skl [--size N]\n"
         "       skl demo --equirect OUT.jpg [--width W]\n"
         "       skl demo --faces DIR [--size N]\n"
         "Writes the synthetic demonstration panorama with faces of N x N pixels (default 1024, 8 to\n"
         "8192); or the same scene as an equirectangular JPEG image W x W/2 (default 4096, quality\n"
         "95), or its exact faces as DIR/face0.png .. DIR/face5.png, laid out for the face table. The\n"
         "last two are the ground truth the equirectangular conversions are measured against.\n"},
        {"thumbnail",
         "usage: skl thumbnail -s SIZE IN.skl|PICTURE OUT.png\n"
         "Writes the viewer's start view as a PNG image of SIZE x SIZE pixels (8 to 4096; smaller\n"
         "when the face is smaller): a square view ahead at the viewer's field of view of 90\n"
         "degrees, which for a .skl file is exactly the face ahead, decoded at a reduced scale\n"
         "without a display or GPU. A 360° picture (an equirectangular JPEG, PNG or TIFF) is\n"
         "drawn by the viewer's own code on an offscreen context. A panorama the viewer would not\n"
         "show gets no thumbnail: the status is 1 and nothing is written. For file managers'\n"
         "thumbnailers.\n"},
    };
    return help;
}

// The help texts spell out most of these numbers by hand (1024, 8 to 8192, 95, 92, 65500), so a
// change here needs the same change in commandHelp; the usage errors build theirs from the
// constants.
constexpr int defaultDemoSize = 1024;
// For the faces of a demo .skl only; the demo's equirectangular image uses demoEquirectQuality,
// because it serves as a reference for measuring conversions and should lose less in coding.
constexpr int demoQuality = 90;
constexpr int demoEquirectQuality = 95;
constexpr int defaultQuality = 92;
constexpr int smallestDemoSize = 8;
constexpr int largestDemoSize = 8192;
// Bounds the widths that to-equirect and demo accept, and is passed as the side limit when
// pictures are decoded. It is even, so a default width clamped to it still halves exactly into
// rows (65500 gives 32750).
constexpr int largestJpegSide = 65500;
// The most pixels from-equirect decodes (1.5 GiB of 8-bit RGB): a header may declare far more
// than the file holds or the machine can take.
constexpr long long largestConvertedPixels = 512LL << 20;
// Smaller faces show nothing the viewer's screen could use; 8 matches the demo's smallest.
constexpr int smallestFaceSide = 8;

// The command whose help a usage error points to; empty before a command is known.
thread_local std::string commandInUse;

// One line: what is wrong, and where the usage is.
int usageError(std::ostream& errors, const std::string& message) {
    // runCommand fills commandInUse once a name has matched, so a bad option of pack points to
    // "skl pack --help", while an unknown command or an empty command line points to "skl --help".
    std::string help = commandInUse.empty() ? "skl --help" : "skl " + commandInUse + " --help";
    errors << "skl: " << message << " (see " << help << ")\n";
    // The status is returned so that a command can report and leave in one statement: return
    // usageError(...).
    return SklUsage;
}

// What parse made of a command line. A command function only ever sees one whose help is false and
// whose error is empty, since runCommand answers both cases itself before running the command.
struct ParsedArguments {
    bool progress = false;  // standard error is a terminal: long commands show their progress
    std::vector<std::string> positional;
    // Option name with its dashes, mapped to the raw text of its value. The text is not checked
    // here; each command parses its own numbers and names.
    std::map<std::string, std::string> values;
    bool help = false;
    std::string error;

    // Ask this before reading an option that may be absent. Commands marked needsOutput may read
    // "-o" without asking, because runCommand has already refused a command line that lacks it.
    bool has(const std::string& option) const { return values.count(option) != 0; }
    // Uses at(), so reading an option that was not given throws std::out_of_range instead of
    // quietly adding an empty value, as the map's own operator[] would.
    const std::string& operator[](const std::string& option) const { return values.at(option); }
};

// Splits the options of `allowed` (each takes a value) from the positional arguments.
ParsedArguments parse(const std::vector<std::string>& arguments, const std::vector<std::string>& allowed) {
    // The first mistake ends the parse with error set; what was collected up to then stays in the
    // result but is not used.
    ParsedArguments parsed;
    bool optionsEnded = false;
    // Starts at 1 because arguments[0] is the command's name.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--" every argument is a file, even one that starts with '-'.
        if (optionsEnded) {
            parsed.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help wins over whatever follows it, since the rest is not looked at. A mistake that
        // comes before it has already returned, so help and error are never both set.
        if (argument == "--help" || argument == "-h") {
            parsed.help = true;
            return parsed;
        }
        bool known = false;
        for (const std::string& option : allowed) known = known || option == argument;
        if (known) {
            // The value is taken as it stands, even when it begins with a dash, so "--yaw -30"
            // works. An empty value is refused here, which spares the commands a check for an
            // empty output name or directory.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                parsed.error = argument + " needs a value";
                return parsed;
            }
            // A repeated option is an error rather than a silent override, so "-o a.skl -o b.skl"
            // writes neither file.
            if (parsed.has(argument)) {
                parsed.error = argument + " given twice";
                return parsed;
            }
            // The increment steps over the value, so the loop does not meet it again as a
            // positional argument. The branch after this one lets a lone "-" and words such as
            // "-5" through as positional arguments; other words with a leading dash are unknown
            // options.
            parsed.values[argument] = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-' && !std::isdigit(static_cast<unsigned char>(argument[1]))) {
            parsed.error = "unknown option " + argument + " for " + arguments.front();
            return parsed;
        } else {
            parsed.positional.push_back(argument);
        }
    }
    return parsed;
}

// A whole number in lowest..highest, or false.
bool parseInt(const std::string& text, long lowest, long highest, int& value) {
    // strtol sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // The end pointer refuses trailing text such as "12x". Empty text needs its own test, because
    // there the end pointer also stands on the terminating zero and the number would read as 0.
    if (text.empty() || *end != '\0' || errno != 0 || number < lowest || number > highest) return false;
    // Written only on success, so a caller's default survives a refusal. The cast loses nothing as
    // long as the bounds passed in fit an int, as those in this file do.
    value = int(number);
    return true;
}

// Like parseInt, for a finite decimal number in lowest..highest; value is left alone on failure.
bool parseNumber(const std::string& text, double lowest, double highest, double& value) {
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // isfinite is needed beside the range test: strtod accepts "nan", and a NaN compares false
    // with both bounds, so the range test alone would let it through. Overflow such as "1e999"
    // gives infinity and is refused as well.
    if (text.empty() || *end != '\0' || !std::isfinite(number) || number < lowest || number > highest) return false;
    value = number;
    return true;
}

// A power of two has a single bit set, and subtracting 1 clears it while setting the ones below: 8
// & 7 is 0, but 12 & 11 is 8. Zero would pass the bit test, hence the first condition.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Reports a failed input or output: exit status 1 with the message (which names the file).
int badInput(std::ostream& errors, const std::string& message) {
    // The prefix is added here, so messages passed in start without it; a message of several lines
    // has to carry "skl: " on its later lines itself, as readViewablePanorama's does.
    errors << "skl: " << message << "\n";
    return SklBadInput;
}

// The progress of a conversion between an equirectangular image and six faces: resampling the
// rows (the first 80 percent of the time), then coding the faces or the image (the rest).
class ConversionProgress {
public:
    // A null stream makes the whole object silent. rows is the total over all six faces, so
    // from-equirect passes 6 * size.
    ConversionProgress(std::ostream* stream, const char* task, int rows)
        : line(stream, task, "faces", 6), rowsTotal(rows) {}
    // Counts resampled rows; a face is done when its rows are (they are handed out in face order).
    RowsDone rows() {
        // With faces of 1024 pixels rowsTotal is 6144; after 3072 rows this reports 0.4 of the
        // work and 3 faces. The callback captures this, so it must not be called after the object
        // is gone.
        return [this](int done) { line.update(0.8 * done / rowsTotal, done * 6 / rowsTotal, "resampled"); };
    }
    // Continues where the rows ended: no face coded is 0.8, three are 0.9 and all six are 1.0.
    void coded(int faces) { line.update(0.8 + 0.2 * faces / 6.0, faces, "coded"); }

private:
    Progress line;
    int rowsTotal;
};

// The JPEG images of six faces, encoded in parallel.
std::vector<std::string> encodeFaces(const std::vector<TDecodedImage>& faces, int quality,
                                     ConversionProgress& progress) {
    // One slot for each face, sized before the work starts. Every task writes only its own slot,
    // so the results need no lock and come out in face order whichever task ends first.
    std::vector<std::string> encoded(faces.size());
    std::atomic<int> done{0};
    parallelFor(int(faces.size()), int(faces.size()), [&](int i) {
        const TDecodedImage& face = faces[size_t(i)];
        encoded[size_t(i)] = encodeJpeg(face.pixels, face.width, face.height, quality, true);
        // The atomic increment gives each finished face its own count. It counts completions and
        // is not the face's index, as the faces may finish in another order.
        progress.coded(++done);
    });
    return encoded;
}

// Reads a panorama that the viewer would show; throws BadInput with every fatal problem line.
PanoramaContents readViewablePanorama(const std::string& path, PanoramaReport& report) {
    // The report goes out through the parameter and is filled before any throw. Callers that go on
    // to compare the faces' sizes, as to-equirect does, read them from it without parsing the
    // headers again.
    PanoramaContents contents = readPanoramaFile(path);
    report = checkPanorama(contents);
    std::string message;
    // Problems that are not fatal stay in the report and do not stop the command. Two fatal ones
    // print as two lines that each begin with "skl: ": badInput puts the first prefix in front,
    // and the separator here brings the second.
    for (const PanoramaProblem& problem : report.problems)
        if (problem.fatal) message += (message.empty() ? "" : "\nskl: ") + problemLine(path, problem);
    if (!message.empty()) throw BadInput(message);
    return contents;
}

void makeDirectory(const std::string& directory) {
    // Makes one level only: a missing parent directory is an error. An existing path is accepted,
    // so a command can be run again into the same directory. The umask narrows the mode.
    if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the directory " + directory + ": " + std::strerror(errno));
}

// Writes the faces one after another in index order, naming each as soon as it is in place. Each
// file is replaced atomically but the set is not: a failure at face 3 leaves faces 0 to 2 written.
void writePngFaces(const std::vector<TDecodedImage>& faces, const std::string& directory, std::ostream& out) {
    makeDirectory(directory);
    for (size_t i = 0; i < faces.size(); ++i) {
        std::string target = joinPath(directory, "face" + std::to_string(i) + ".png");
        writeFileAtomically(target, encodePng(faces[i].pixels, faces[i].width, faces[i].height, 3));
        out << "wrote " << target << "\n";
    }
}

// The --from or --to layout, --ahead and --quality of pack and unpack; false after a usage error.
bool layoutOptions(const ParsedArguments& parsed, const std::string& option, CubeLayout& layout, CubemapAhead& ahead,
                   int& quality, std::ostream& errors, int& status) {
    // The defaults come first, so that all three results are set whenever the function returns
    // true. status is written only along with a false return.
    layout = CubeLayout::Faces;
    ahead = CubemapAhead::PZ;
    quality = defaultQuality;
    // The layout is settled before the other options are judged, because the tests further down
    // depend on it.
    if (parsed.has(option) && !parseCubeLayout(parsed[option], layout)) {
        status = usageError(errors, option + " takes faces, cubemap, cross or strip, got " + parsed[option]);
        return false;
    }
    if (parsed.has("--ahead") && !parseCubemapAhead(parsed["--ahead"], ahead)) {
        status = usageError(errors, "--ahead takes pz, nz, px or nx, got " + parsed["--ahead"]);
        return false;
    }
    // Only these two layouts have a start view to choose. Without the layout option the layout is
    // Faces, so --ahead on its own is refused rather than ignored.
    if (parsed.has("--ahead") && layout != CubeLayout::Cubemap && layout != CubeLayout::Strip) {
        status = usageError(errors, "--ahead goes with " + option + " cubemap or strip");
        return false;
    }
    if (parsed.has("--quality") && !parseInt(parsed["--quality"], 1, 100, quality)) {
        status = usageError(errors, "--quality takes a whole number from 1 to 100, got " + parsed["--quality"]);
        return false;
    }
    // Faces are copied byte for byte and cube-map faces have no quality setting, so only the
    // layouts made as a single image take one.
    if (parsed.has("--quality") && layout != CubeLayout::Cross && layout != CubeLayout::Strip) {
        status = usageError(errors, "--quality goes with " + option + " cross or strip");
        return false;
    }
    return true;
}

int pack(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    CubeLayout layout;
    CubemapAhead ahead;
    int quality, status = SklOk;
    if (!layoutOptions(parsed, "--from", layout, ahead, quality, errors, status)) return status;
    // A cross or a strip is one image holding all six faces; the other two layouts are six
    // separate files.
    size_t wanted = layout == CubeLayout::Cross || layout == CubeLayout::Strip ? 1 : 6;
    // The message may read parsed["--from"] for any layout but Faces, because a different layout
    // can only have come from that option.
    if (parsed.positional.size() != wanted)
        return usageError(errors, std::string("pack") + (layout == CubeLayout::Faces ? "" : " --from " + parsed["--from"]) +
                                      " takes " + (wanted == 1 ? "one image" : "six face images") + ", got " +
                                      std::to_string(parsed.positional.size()));
    std::vector<std::string> faces;
    // The error stream goes along for the notice about faces that could not be turned losslessly;
    // such a face is a remark, not a failure.
    if (layout == CubeLayout::Cubemap) faces = facesFromCubemap(parsed.positional, ahead, errors);
    else if (wanted == 1) faces = facesFromLayoutImage(parsed.positional.front(), layout, ahead, quality);
    else
        for (const std::string& path : parsed.positional) faces.push_back(readJpegFace(path));
    // All six faces are ready before the output is touched, so an input that turns out bad leaves
    // an existing output as it was.
    writeFileAtomically(parsed["-o"], panoramaBytes(faces));
    out << "wrote " << parsed["-o"] << "\n";
    return SklOk;
}

int unpack(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (parsed.positional.size() != 1) return usageError(errors, "unpack takes one panorama file");
    CubeLayout layout;
    CubemapAhead ahead;
    int quality, status = SklOk;
    if (!layoutOptions(parsed, "--to", layout, ahead, quality, errors, status)) return status;
    const std::string& path = parsed.positional.front();
    std::vector<std::string> faces;
    // checkPanorama is not called here: unpack needs the bytes of the six faces and does not ask
    // whether the viewer would show them. Whatever goes wrong while reading is reported as bad
    // input.
    try {
        faces = panoramaFaces(readPanoramaFile(path), path);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    if (layout == CubeLayout::Cross || layout == CubeLayout::Strip) {
        // A face that cannot be used is reported without saying which panorama it came from, so
        // the path is put in front. Other exceptions pass through as they are.
        try {
            writeLayoutImage(faces, layout, ahead, parsed["-o"], quality);
        } catch (const BadInput& error) {
            throw BadInput(path + ": " + error.what());
        }
        out << "wrote " << parsed["-o"] << "\n";
        return SklOk;
    }
    // From here on -o names a directory, where for a cross or a strip it named the image file.
    std::string directory = parsed["-o"];
    makeDirectory(directory);
    if (layout == CubeLayout::Cubemap) {
        try {
            writeCubemap(faces, ahead, directory, out, errors);
        } catch (const BadInput& error) {
            throw BadInput(path + ": " + error.what());
        }
        return SklOk;
    }
    // The default layout: each face goes out exactly as it was stored, with no decoding, so
    // packing the files again in this order gives back the same six images.
    for (size_t i = 0; i < faces.size(); ++i) {
        std::string target = joinPath(directory, "face" + std::to_string(i) + ".jpg");
        writeFileAtomically(target, faces[i]);
        out << "wrote " << target << "\n";
    }
    return SklOk;
}

// "12.5°": degrees as the tool prints them.
std::string degreesText(double degrees) {
    char text[32];
    // Rounding in the angle arithmetic can leave a tiny or negative zero, which %g would print as
    // "-0" or "1e-14"; anything nearer to zero than 5e-7 is printed as 0.
    std::snprintf(text, sizeof text, "%g°", std::fabs(degrees) < 5e-7 ? 0.0 : degrees);
    return text;
}

// What skl info says about a picture that is a panorama: its file, why it is one, its projection,
// the part of the sphere it covers and its start view, then any warning.
std::string pictureReport(const std::string& path, const PanoramaPictureInfo& picture) {
    // Indexed by the numeric value of PictureFormat, so the order has to follow that enumeration.
    static const char* const formats[] = {"JPEG", "PNG", "TIFF", "other"};
    std::string text = path + ": a " + formats[int(picture.format)] + " picture of " +
                       pictureSizeText(picture.width, picture.height) + " pixels, " +
                       std::to_string(picture.bitsPerSample) + (picture.bitsPerSample == 1 ? " bit" : " bits") + " a sample\n";
    text += "a 360° panorama: " + picture.reason + "\n";
    text += "projection: equirectangular" +
            std::string(picture.metadata.projectionType ? " (GPano:ProjectionType)" : " (from its shape)") + "\n";
    const SphereCoverage& area = picture.coverage;
    if (area.whole()) {
        text += "covers: the whole sphere\n";
    } else {
        // Columns and rows of the full panorama become angles about its centre. In a full panorama
        // of 4000 x 2000, column 1000 is longitude -90 and row 500 is latitude 45; row 0 is the
        // zenith at 90.
        auto longitude = [&](double column) { return (column / area.fullWidth - 0.5) * 360; };
        auto latitude = [&](double row) { return 90 - row / area.fullHeight * 180; };
        text += "covers: longitudes " + degreesText(longitude(area.left)) + " to " +
                degreesText(longitude(area.left + area.width)) + ", latitudes " + degreesText(latitude(area.top)) +
                " to " + degreesText(latitude(area.top + area.height)) + " (" + pictureSizeText(area.width, area.height) +
                " pixels at left " + std::to_string(area.left) + ", top " + std::to_string(area.top) +
                " of a full panorama of " + pictureSizeText(area.fullWidth, area.fullHeight) +
                " pixels); the rest is black\n";
    }
    const PictureStartView& view = picture.startView;
    // The field of view is optional even when the start view comes from the metadata, so it is
    // printed only when present.
    if (view.fromMetadata) {
        text += "start view: heading " + degreesText(view.heading) + " (clockwise from the centre column), pitch " +
                degreesText(view.pitch) +
                (view.horizontalFov ? ", horizontal field of view " + degreesText(*view.horizontalFov) : "") +
                " (GPano:InitialView)\n";
    } else {
        text += "start view: the picture's centre, level\n";
    }
    for (const std::string& warning : picture.warnings) text += "warning: " + warning + "\n";
    return text;
}

// The picture's probe; a picture that is not a panorama is refused with the reason.
PanoramaPictureInfo panoramaPicture(const std::string& path, const std::string& bytes) {
    // Failing to read the picture and reading one that is not a panorama both end as BadInput;
    // only the second carries the probe's own reason. A caller that gets a result can rely on
    // isPanorama being true.
    PanoramaPictureInfo picture;
    try {
        picture = probePanoramaPictureBytes(bytes, path);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    if (!picture.isPanorama) throw BadInput(path + " is not a 360° panorama: " + picture.reason);
    return picture;
}

// The whole of an input file, which must be a regular file; a file that cannot be read is bad
// input, named in the sentence.
std::string readInputFile(const std::string& path) {
    // Rethrown as BadInput, so that a failed read counts as an input problem, with the message
    // unchanged.
    try {
        return readWholeFile(path);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
}

// Why the picture's data would not decode in the viewer, in the viewer's sentence ("PATH: the
// picture cannot be decoded (the file is cut short: its data ends before row 812 of 2048)"), or
// "" when it decodes. A JPEG is decoded at 1/8, which reads every coefficient (so finds where its
// data ends) while making a sixty-fourth of its pixels, one row at a time; a PNG's chunks and a
// TIFF's strips or tiles are checked to lie inside the file, without decoding them.
std::string pictureDataProblem(const std::string& path, const std::string& bytes, PictureFormat format) {
    // An empty result means no problem was found. That is also the answer for a format other than
    // the three handled here, which is not examined.
    const std::string cutShort = path + ": the picture cannot be decoded (the file is cut short)";
    if (format == PictureFormat::Png) return pngCutShort(bytes) ? cutShort : std::string();
    if (format == PictureFormat::Tiff) {
        try {
            return readTiffFacts(bytes).cutShort ? cutShort : std::string();
        } catch (const std::exception& error) {
            // A TIFF whose directory cannot be read at all gets the reader's own message in place
            // of the plain sentence about a short file.
            return path + ": the picture cannot be decoded (" + error.what() + ")";
        }
    }
    if (format != PictureFormat::Jpeg) return std::string();
    try {
        checkJpegDecodes(bytes, largestJpegSide, 1);
    } catch (const std::exception& error) {
        return path + ": the picture cannot be decoded (" + error.what() + ")";
    }
    return std::string();
}

int info(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (parsed.positional.size() != 1) return usageError(errors, "info takes one panorama file");
    const std::string& path = parsed.positional.front();
    // The file is tried as a panorama first, even when it is a picture: the size table is cheap to
    // read, and only a report that is not viewable leads on to the look at the first bytes.
    PanoramaContents contents = readPanoramaFile(path);
    PanoramaReport report = checkPanorama(contents);
    // A file whose first bytes name a picture format (JPEG, PNG, TIFF, or one the tool names but
    // does not read) is a picture, unless it is a panorama file whose size table happens to begin
    // with the same bytes (a face 0 of 2,771,273 bytes begins "II*", of 19,778 bytes "BM"). A
    // picture is read whole; a panorama file only through its table.
    if (!report.viewable()) {
        // Sixteen bytes are enough to recognise a format, so a large file that is no picture is
        // not read whole just to find that out.
        std::string start;
        try {
            start = RegularFile(path).readAt(0, 16);
        } catch (const std::exception& error) {
            throw BadInput(error.what());
        }
        // With no format recognised, control falls through to the panorama report below, which
        // then lists what is wrong with the size table or the faces.
        if (!imageFormatOf(start).empty()) {
            const std::string bytes = readInputFile(path);
            PanoramaPictureInfo picture = panoramaPicture(path, bytes);
            // Printed before the data is checked, so a picture that is cut short still shows its
            // facts, followed by the error and status 1.
            out << pictureReport(path, picture);
            std::string problem = pictureDataProblem(path, bytes, picture.format);
            if (!problem.empty()) return badInput(errors, problem);
            return SklOk;
        }
    }
    if (report.viewable()) {
        // The edges are measured only for a panorama the viewer would show. The warnings join the
        // report before it is formatted, so they print among its other problems.
        SeamCheck seams = checkSeams(panoramaFaces(contents, path), largestFaceSide);
        report.edgesLine = seamLine(seams);
        for (PanoramaProblem& problem : seamProblems(seams)) report.problems.push_back(std::move(problem));
    }
    out << formatReport(path, report);
    // The report is already on the output at this point; the status and a closing sentence on the
    // error stream follow it. A face that is cut short gives status 1 too, even though the
    // panorama counts as viewable.
    if (!report.viewable()) return badInput(errors, path + ": the viewer would not show this panorama");
    if (const PanoramaProblem* cut = report.cutShortFace()) return badInput(errors, problemLine(path, *cut));
    return SklOk;
}

int fix(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (parsed.positional.size() != 1) return usageError(errors, "fix takes one panorama file");
    const std::string& path = parsed.positional.front();
    PanoramaReport report;
    PanoramaContents contents = readViewablePanorama(path, report);
    std::vector<std::string> faces = panoramaFaces(contents, path);
    SeamCheck seams = checkSeams(faces, largestFaceSide);
    // An unmeasured check has an empty list of edges, which meets() would take as all edges
    // meeting, so this test has to come before that one.
    if (!seams.measured)
        throw BadInput(path + ": the faces are not six squares of one size, so their edges cannot be compared");
    // The output is written even when nothing needs fixing, so a script can count on it existing
    // after status 0. It is put together again from the six faces, not copied from the input file.
    if (seams.meets()) {
        writeFileAtomically(parsed["-o"], panoramaBytes(faces));
        out << "the faces already meet; wrote " << parsed["-o"] << " unchanged\n";
        return SklOk;
    }
    if (!seams.fixFound) throw BadInput(path + ": no turn, mirror or swap of one face makes every edge meet");
    std::vector<std::string> names;
    // Labels for the messages about single faces, by their old position: names[i] belongs to
    // faces[i] before the rearrangement.
    for (int i = 0; i < 6; ++i) names.push_back(path + ": face " + std::to_string(i));
    writeFileAtomically(parsed["-o"], panoramaBytes(rearrangeJpegs(faces, seams.fix, names, errors)));
    out << "fixed: " << seams.fixText << "\nwrote " << parsed["-o"] << "\n";
    return SklOk;
}

int fromEquirect(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (parsed.positional.size() != 1) return usageError(errors, "from-equirect takes one image");
    // Size 0 stands for "not given" and is replaced once the picture's width is known; --size
    // cannot produce it, as its lowest value is 8.
    int size = 0, quality = defaultQuality;
    if (parsed.has("--size") &&
        (!parseInt(parsed["--size"], smallestFaceSide, largestFaceSide, size) || !isPowerOfTwo(size)))
        return usageError(errors, "--size takes a power of two from " + std::to_string(smallestFaceSide) + " to " +
                                      std::to_string(largestFaceSide) +
                                      " (the largest texture side the viewer shows), got " + parsed["--size"]);
    if (parsed.has("--quality") && !parseInt(parsed["--quality"], 1, 100, quality))
        return usageError(errors, "--quality takes a whole number from 1 to 100, got " + parsed["--quality"]);
    const std::string& path = parsed.positional.front();
    std::string bytes = readInputFile(path);
    PanoramaPictureInfo picture = panoramaPicture(path, bytes);
    // Metadata that cannot be used does not stop the conversion; the warnings go to the error
    // stream and leave standard output to the list of files written.
    for (const std::string& warning : picture.warnings) errors << "skl: warning: " << path << ": " << warning << "\n";
    // Judged from the header, before any pixel is decoded. The product is formed in double, so
    // large declared dimensions cannot overflow an integer, and the shift turns the limit back
    // into the 512 of the message.
    if (double(picture.width) * picture.height > largestConvertedPixels)
        throw BadInput(path + ": is " + pictureSizeText(picture.width, picture.height) +
                       " pixels, more than the " + std::to_string(largestConvertedPixels >> 20) +
                       " mebipixels a conversion decodes");
    TDecodedImage equirect;
    try {
        DecodeLimits limits;
        // Bounds the decoder by what this machine can spare, in addition to the fixed pixel limit
        // above.
        limits.memoryBytes = platform::memoryBudget();
        equirect = decodeImageBytes(bytes, path, largestJpegSide, limits);
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
    bytes = std::string();
    // The coverage and the heading were worked out from the header, so pixels of another size
    // would be placed wrongly on the sphere.
    if (equirect.width != picture.width || equirect.height != picture.height)
        throw BadInput(path + ": decodes to " + pictureSizeText(equirect.width, equirect.height) +
                       " pixels, not the " + pictureSizeText(picture.width, picture.height) + " its header declares");
    // The faces cover the whole sphere: a partial picture counts at the width of its full panorama.
    EquirectPlacement placement;
    placement.coverage = picture.coverage;
    placement.heading = picture.startView.heading;
    // A picture 2000 pixels wide that covers half of a 4000-pixel panorama counts as 4000 here, so
    // its faces get the resolution of the part it does hold.
    const double fullWidth = double(equirect.width) * picture.coverage.fullWidth / picture.coverage.width;
    // The cap keeps the value within int before the cast, however large a full width the metadata
    // claims.
    if (size == 0) size = defaultFaceSize(int(std::min(fullWidth, double(largestJpegSide) * 64)));
    // A face spans a quarter of the circle, so the source holds width / pi pixels across one.
    const double held = fullWidth / 3.14159265358979323846;
    // A source 4096 pixels wide holds about 1304 across a face: faces of 1024 pass without a word,
    // while faces of 2048 are made with this warning.
    if (size > held)
        errors << "skl: warning: " << path << " holds about " << int(std::lround(held))
               << " pixels across a face (width / pi); faces of " << size << " pixels enlarge it and take longer\n";
    // Six faces of size rows each, the total against which the resampler's row count is measured.
    ConversionProgress progress(parsed.progress ? &errors : nullptr, "from-equirect", 6 * size);
    std::vector<TDecodedImage> faces = cubeFromEquirect(equirect, size, hardwareThreads(), progress.rows(), placement);
    equirect = TDecodedImage();
    // The panorama is written before the optional PNG faces, so if those fail the command ends
    // with status 1 but the .skl file is complete.
    writeFileAtomically(parsed["-o"], panoramaBytes(encodeFaces(faces, quality, progress)));
    if (parsed.has("--png-faces")) writePngFaces(faces, parsed["--png-faces"], out);
    out << "wrote " << parsed["-o"] << " with faces of " << size << " x " << size << " pixels\n";
    return SklOk;
}

int toEquirect(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (parsed.positional.size() != 1) return usageError(errors, "to-equirect takes one panorama file");
    int width = 0, quality = defaultQuality;
    if (parsed.has("--width") && (!parseInt(parsed["--width"], 2, largestJpegSide, width) || width % 2 != 0))
        return usageError(errors, "--width takes an even number from 2 to " + std::to_string(largestJpegSide) +
                                      ", got " + parsed["--width"]);
    if (parsed.has("--quality") && !parseInt(parsed["--quality"], 1, 100, quality))
        return usageError(errors, "--quality takes a whole number from 1 to 100, got " + parsed["--quality"]);
    const std::string& path = parsed.positional.front();
    PanoramaReport report;
    std::vector<std::string> images = panoramaFaces(readViewablePanorama(path, report), path);
    // Asked before decoding, since all six faces and the equirectangular image are held in memory
    // together.
    PanoramaBudgetCheck check = checkPanoramaBudget(images, platform::memoryBudget());
    if (!check.fits()) throw BadInput(path + ": " + check.problem);
    const JpegFacts& first = report.faces[0].facts;
    // The resampler works on six equal squares. Face 0 is compared with itself here, which still
    // tests that it is square; the others must then match its width.
    for (int i = 0; i < 6; ++i) {
        const JpegFacts& facts = report.faces[i].facts;
        if (facts.width != facts.height || facts.width != first.width)
            throw BadInput(path + ": face " + std::to_string(i) + ": is " + std::to_string(facts.width) + " x " +
                           std::to_string(facts.height) + " pixels; the conversion needs six square faces of one "
                           "size (face 0 is " + std::to_string(first.width) + " x " + std::to_string(first.height) + ")");
    }
    // Once around the horizon crosses four faces: faces of 1024 pixels give a width of 4096, while
    // faces of 16384 would give 65536 and are held at 65500.
    if (width == 0) width = std::min(4 * first.width, largestJpegSide);
    // Decoding the faces, then resampling the rows.
    Progress progress(parsed.progress ? &errors : nullptr, "to-equirect", "faces", 6);
    std::vector<TDecodedImage> faces(6);
    std::atomic<int> decoded{0};
    parallelFor(6, 6, [&](int i) {
        try {
            faces[size_t(i)] = decodeJpegBytes(images[size_t(i)], largestFaceSide);
        } catch (const std::exception& error) {
            // The viewer's sentence for a refused face is built from the same bytes, so both
            // programs explain a bad face alike.
            const std::string& bytes = images[size_t(i)];
            throw BadInput(refusedPanoramaFace(path, i, bytes.data(), bytes.size(), error.what()).what());
        }
        int done = ++decoded;
        // Decoding is the first fifth of the bar: three faces decoded report 0.1.
        progress.update(0.2 * done / 6, done, "decoded");
    });
    // An equirectangular image is half as high as it is wide. The width is even by now, whether
    // given or by default, so nothing is lost in the division.
    const int rows = width / 2;
    // The remaining four fifths follow the finished rows. All six faces are decoded by then, so
    // the count stays at 6 and only the percentage moves.
    TDecodedImage equirect = equirectFromCube(faces, width, hardwareThreads(), [&](int done) {
        progress.update(0.2 + 0.8 * done / rows, 6, "decoded");
    });
    // The picture in the format its name asks for: a name ending in .png gets a PNG.
    writeFileAtomically(parsed["-o"], endsWithPng(parsed["-o"])
                                          ? encodePng(equirect.pixels, equirect.width, equirect.height, 3)
                                          : encodeJpeg(equirect.pixels, equirect.width, equirect.height, quality, true));
    out << "wrote " << parsed["-o"] << " of " << equirect.width << " x " << equirect.height << " pixels\n";
    return SklOk;
}

int render(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (parsed.positional.size() != 1) return usageError(errors, "render takes one panorama file");
    // Options that are not given keep the defaults of ViewRequest, because the parsers write only
    // on success.
    ViewRequest request;
    if (parsed.has("--yaw") && !parseNumber(parsed["--yaw"], -1e6, 1e6, request.yaw))
        return usageError(errors, "--yaw takes a number of degrees, got " + parsed["--yaw"]);
    if (parsed.has("--pitch") && !parseNumber(parsed["--pitch"], -90, 90, request.pitch))
        return usageError(errors, "--pitch takes degrees from -90 to 90, got " + parsed["--pitch"]);
    if (parsed.has("--fov") && !parseNumber(parsed["--fov"], 1, 179, request.fov))
        return usageError(errors, "--fov takes degrees from 1 to 179, got " + parsed["--fov"]);
    if (parsed.has("--size")) {
        const std::string& size = parsed["--size"];
        // Splits at the first x: "1280x720" gives 1280 and 720. A second x stays in the height and
        // makes it fail, and so does a missing number on either side.
        size_t cross = size.find('x');
        if (cross == std::string::npos || !parseInt(size.substr(0, cross), 1, largestFaceSide, request.width) ||
            !parseInt(size.substr(cross + 1), 1, largestFaceSide, request.height))
            return usageError(errors, "--size takes WIDTHxHEIGHT, each 1 to " + std::to_string(largestFaceSide) +
                                          ", got " + size);
    }
    const std::string& path = parsed.positional.front();
    // A 360° picture is checked by the viewer's own load, which says why it cannot be shown.
    if (!hasPictureExtension(path)) {
        PanoramaReport report;
        // Called for its exceptions alone: the contents are dropped, and renderPanoramaView is
        // given the path, not these bytes.
        readViewablePanorama(path, report);
    }
    TDecodedImage view = renderPanoramaView(path, request);
    writeFileAtomically(parsed["-o"], encodePng(view.pixels, view.width, view.height, 3));
    out << "wrote " << parsed["-o"] << "\n";
    return SklOk;
}

int demo(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    if (!parsed.positional.empty()) return usageError(errors, "unexpected argument " + parsed.positional.front());
    // Exactly one target has to be named. This stands in for runCommand's test for -o, which is
    // switched off for demo because two of its three forms do not use that option.
    int targets = int(parsed.has("-o")) + int(parsed.has("--equirect")) + int(parsed.has("--faces"));
    if (targets != 1) return usageError(errors, "demo writes one of -o OUT.skl, --equirect OUT.jpg, --faces DIR");
    // An option that belongs to another form is refused rather than ignored. --size serves both -o
    // and --faces, so it is turned away only beside --equirect.
    if (parsed.has("--width") && !parsed.has("--equirect"))
        return usageError(errors, "--width goes with --equirect");
    if (parsed.has("--size") && parsed.has("--equirect")) return usageError(errors, "--size does not go with --equirect");
    int size = defaultDemoSize;
    if (parsed.has("--size") && !parseInt(parsed["--size"], smallestDemoSize, largestDemoSize, size))
        return usageError(errors, "--size takes a whole number from " + std::to_string(smallestDemoSize) + " to " +
                                      std::to_string(largestDemoSize) + ", got " + parsed["--size"]);
    if (parsed.has("--equirect")) {
        int width = 4096;
        // An even width is needed because the image is width / 2 rows high.
        if (parsed.has("--width") && (!parseInt(parsed["--width"], 16, largestJpegSide, width) || width % 2 != 0))
            return usageError(errors, "--width takes an even number from 16 to " + std::to_string(largestJpegSide) +
                                          ", got " + parsed["--width"]);
        std::string target = parsed["--equirect"];
        writeFileAtomically(target, encodeJpeg(renderDemoEquirect(width), width, width / 2, demoEquirectQuality));
        out << "wrote " << target << "\n";
        return SklOk;
    }
    if (parsed.has("--faces")) {
        std::string directory = parsed["--faces"];
        // Made before the faces are drawn, so a directory that cannot be made fails at once and
        // not after the rendering.
        makeDirectory(directory);
        std::vector<std::string> images(6);
        // Only drawing and encoding run in parallel, each into its own slot; the loop below writes
        // one file at a time, so the lines come out in face order.
        parallelFor(6, 6, [&](int face) { images[size_t(face)] = encodePng(renderDemoFace(face, size), size, size, 3); });
        for (int face = 0; face < 6; ++face) {
            std::string target = joinPath(directory, "face" + std::to_string(face) + ".png");
            writeFileAtomically(target, images[size_t(face)]);
            out << "wrote " << target << "\n";
        }
        return SklOk;
    }
    writeFileAtomically(parsed["-o"], panoramaBytes(makeDemoFaces(size, demoQuality)));
    out << "wrote " << parsed["-o"] << "\n";
    return SklOk;
}

int thumbnail(const ParsedArguments& parsed, std::ostream& out, std::ostream& errors) {
    // Tested here because the table marks thumbnail as needing no -o: its output is the second
    // positional argument, the order in which thumbnailers are called.
    if (!parsed.has("-s")) return usageError(errors, "thumbnail needs -s SIZE");
    if (parsed.positional.size() != 2)
        return usageError(errors, "thumbnail takes a panorama file and an output file, got " +
                                      std::to_string(parsed.positional.size()) + " argument(s)");
    int size = 0;
    if (!parseInt(parsed["-s"], smallestThumbnail, largestThumbnail, size))
        return usageError(errors, "-s takes a whole number from " + std::to_string(smallestThumbnail) + " to " +
                                      std::to_string(largestThumbnail) + ", got " + parsed["-s"]);
    const std::string& path = parsed.positional[0];
    const std::string& target = parsed.positional[1];
    // The name's extension decides here, as in render, whereas info goes by the first bytes of the
    // file.
    if (hasPictureExtension(path)) {
        TDecodedImage view = pictureThumbnail(path, size);
        writeFileAtomically(target, encodePng(view.pixels, view.width, view.height, 3));
        out << "wrote " << target << "\n";
        return SklOk;
    }
    TDecodedImage view = panoramaThumbnail(readPanoramaFile(path), path, size, hardwareThreads());
    writeFileAtomically(target, encodePng(view.pixels, view.width, view.height, 3));
    out << "wrote " << target << "\n";
    return SklOk;
}

// One entry of the command table. options lists what parse accepts, each with a value; needsOutput
// makes runCommand insist on -o before run is called.
struct Command {
    const char* name;
    std::vector<std::string> options;
    bool needsOutput;
    int (*run)(const ParsedArguments&, std::ostream&, std::ostream&);
};

// A new command needs an entry here, a help text under the same name in commandHelp, and its
// function defined above.
const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"pack", {"-o", "--from", "--ahead", "--quality"}, true, pack},
        {"unpack", {"-o", "--to", "--ahead", "--quality"}, true, unpack},
        {"info", {}, false, info},
        {"fix", {"-o"}, true, fix},
        {"from-equirect", {"-o", "--size", "--quality", "--png-faces"}, true, fromEquirect},
        {"to-equirect", {"-o", "--width", "--quality"}, true, toEquirect},
        {"render", {"-o", "--yaw", "--pitch", "--fov", "--size"}, true, render},
        {"demo", {"-o", "--size", "--equirect", "--width", "--faces"}, false, demo},
        {"thumbnail", {"-s"}, false, thumbnail},
    };
    return list;
}

}  // namespace

namespace {

int runCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors,
               bool errorsOnTerminal) {
    // The variable lives as long as the thread, so without this a second call would point its
    // usage errors to the command of the first.
    commandInUse.clear();
    if (arguments.empty()) return usageError(errors, "no command");
    const std::string& name = arguments.front();
    if (name == "--help" || name == "-h" || name == "help") {
        out << usageText;
        return SklOk;
    }
    if (name == "--version") {
        out << "skl " << SKYLUMEN_VERSION << "\n";
        return SklOk;
    }
    // Every path through a matching entry returns, so the line after the loop is reached only when
    // no name matched.
    for (const Command& command : commands()) {
        if (name != command.name) continue;
        commandInUse = name;
        ParsedArguments parsed = parse(arguments, command.options);
        // Set after the parse, which returns a fresh object with progress off.
        parsed.progress = errorsOnTerminal;
        if (parsed.help) {
            out << commandHelp().at(name);
            return SklOk;
        }
        if (!parsed.error.empty()) return usageError(errors, parsed.error);
        if (command.needsOutput && !parsed.has("-o")) return usageError(errors, "no output (-o)");
        try {
            // An output that is one of the inputs would replace it: every write checks its target
            // against them first.
            std::vector<std::string> inputs = parsed.positional;
            // Here the last positional argument is the output. Left among the inputs, it would be
            // refused as its own input whenever the thumbnail already exists.
            if (name == "thumbnail" && inputs.size() == 2) inputs.pop_back();
            // A named object, so that the protection lasts through command.run; a temporary would
            // end before the command starts.
            ProtectedInputs protectedInputs(inputs);
            return command.run(parsed, out, errors);
        } catch (const BadInput& error) {
            // This handler must stay ahead of the general one, as BadInput is itself a
            // std::exception. Both give status 1; status 2 comes only from returned usage errors.
            return badInput(errors, error.what());
        } catch (const std::exception& error) {
            // The output could not be written, or the machine could not do the work.
            return badInput(errors, error.what());
        }
    }
    return usageError(errors, "unknown command " + name);
}

bool hasControlCharacter(const std::string& text) {
    // Read as unsigned char, so that the bytes of UTF-8 letters (0x80 and up) are not negative on
    // platforms with a signed char and do not count as below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

int runSkl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors, bool errorsOnTerminal) {
    // Names with control characters (a newline, an escape) are shown quoted and escaped
    // (displayName) wherever the command's messages name them, so that no name breaks a line or
    // reaches the terminal raw.
    std::vector<std::string> unusual;
    for (const std::string& argument : arguments)
        if (hasControlCharacter(argument)) unusual.push_back(argument);
    // The ordinary case writes straight to the caller's streams, so progress appears as the work
    // goes on.
    if (unusual.empty()) return runCommand(arguments, out, errors, errorsOnTerminal);
    // Longest first, for names that contain one another: with "a\n" and "a\nb", replacing the
    // shorter first would break up the longer, which would then no longer be found whole.
    std::sort(unusual.begin(), unusual.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // Everything the command prints is held back until it returns, because a name can only be
    // replaced in the finished text.
    std::ostringstream heldOut, heldErrors;
    int status = runCommand(arguments, heldOut, heldErrors, errorsOnTerminal);
    auto shown = [&unusual](std::string text) {
        for (const std::string& name : unusual) {
            std::string replacement = displayName(name);
            // The search goes on after the inserted text, so a replacement is not searched again
            // for the same name. The names here hold at least one character, so each round moves
            // forward.
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + replacement.size()))
                text.replace(at, name.size(), replacement);
        }
        return text;
    };
    out << shown(heldOut.str());
    errors << shown(heldErrors.str());
    return status;
}
