// The process's drawing size, and the pointer through which the frame being drawn publishes it.
#include "gl/viewparameters.h"

ViewParameters* currentViewParameters = nullptr;

ViewParameters* viewParameters() {
    // Lives until the process ends.
    static ViewParameters* parameters = new ViewParameters();
    return parameters;
}
