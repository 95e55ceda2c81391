// The drawing size of the process, and the pointer to the one the current frame uses.
#pragma once

struct ViewParameters {
    int pixelWidth = 1000;
    int pixelHeight = 1000;
};

ViewParameters* viewParameters();
extern ViewParameters* currentViewParameters;
