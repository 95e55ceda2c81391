// Drawing helpers: outline-font text held in display lists, its width, and face lists.
#pragma once
#include <string>
#include <vector>
#include "core/cadtypes.h"
#include "materials/material.h"

extern int fontListBase;
extern float charWidths[256];
extern int lastTextSize;

void buildFont();
double textWidth(std::string text, double size);
void drawText(std::string text, int x, int y, TMaterialPtr material, bool centred, int size);
void drawFaces(const std::vector<TCADFace>& faces, TMaterialPtr material, bool bothSides, bool backOnly,
               bool pickColours);
