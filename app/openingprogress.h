// The opening of a panorama while the window keeps answering: the load runs on the OpenGL
// thread and, while it waits for faces, this unit paints frames, handles the window's events
// and shows how many faces are done once the open takes longer than a moment.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

class SimpleProject;

// A load given up because the viewer is to close; not an error to show.
struct OpeningGivenUp : std::runtime_error {
    OpeningGivenUp() : std::runtime_error("the panorama's opening was given up to close the viewer") {}
};

class OpeningProgress {
public:
    // `markRedraw` makes the next frame be drawn even if it looks like the one on screen;
    // `drawFrame` runs the window's frame routine now.
    OpeningProgress(std::function<void()> markRedraw, std::function<void()> drawFrame);

    // Loads `path` into `project`. While its faces are decoded the window keeps painting and
    // answering; a request to close meanwhile gives the load up with OpeningGivenUp, and the
    // close follows once the load has unwound. Otherwise throws what the load throws.
    void load(SimpleProject& project, const std::string& path);

    // A load is under way and has handed control back to the window at least once.
    bool busy() const { return openingBusy; }
    // The progress drawn in the view: empty for the first moments, so that a quick open shows none.
    const std::string& text() const { return progressText; }

    // An open that takes longer than this many seconds shows its progress.
    static constexpr double progressAfterSeconds = 0.3;

private:
    void whileOpening(int facesDone, double seconds);
    void end(SimpleProject& project);

    std::function<void()> markRedraw;
    std::function<void()> drawFrame;
    bool openingBusy = false;
    std::string progressText;
};
