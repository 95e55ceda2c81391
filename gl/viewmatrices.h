// Loads the projection and view matrices that the camera computes its parameters for.
#pragma once
#include "core/cadtypes.h"

// Replaces the projection matrix with a perspective one (vertical field of view in degrees).
void loadPerspectiveProjection(double fieldOfView, double aspect, double nearPlane, double farPlane);
// Replaces the model-view matrix with a view from `eye` towards `centre`, and leaves it current.
void loadLookAtView(const TCADVec3& eye, const TCADVec3& centre, const TCADVec3& up);
