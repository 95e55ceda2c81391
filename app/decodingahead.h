// Decoding ahead: once an opened panorama is on screen with its mip chains, the panorama the
// next step would open (in the direction of the last step) is decoded in the background, so
// that stepping to it only uploads faces already decoded (document/panoramaprefetch.h).
#pragma once

class FolderBrowser;
class SimpleProject;

class DecodingAhead {
public:
    // A panorama was opened: the one after it is to be decoded once it is on screen.
    void opened() { due = true; }
    // A step was taken towards `direction` (> 0 next, < 0 previous): the next one lies that way.
    void stepped(int direction) { lastDirection = direction < 0 ? -1 : 1; }
    // Starts the decoding of the panorama `browser` would step to, in `project`, if one is due;
    // nothing when the folder holds no other panorama. Never shows an error box: a panorama that
    // cannot be decoded ahead is named on standard error and left to its open, which reports it.
    void startIfDue(const FolderBrowser& browser, SimpleProject& project);
    bool isDue() const { return due; }

private:
    bool due = false;
    // The direction of the last step (next when none).
    int lastDirection = 1;
};
