// The viewer's control bar: the popup bar, the arrow pad and the corner buttons, with their handlers.
#pragma once

class TorbMain;

void buildControlBar(TorbMain* window);
bool layoutControlBar(int width, int height);
bool toggleBar(int x, int y);
bool toggleArrows(int x, int y);
bool togglePlay(int x, int y);
bool onLookUp(int x, int y);
bool onLookDown(int x, int y);
bool onLookLeft(int x, int y);
bool onLookRight(int x, int y);
bool onZoomIn(int x, int y);
bool onZoomOut(int x, int y);
