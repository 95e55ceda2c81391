// Drawing helpers: outline-font text held in display lists, its width, and face lists.
#pragma once
#include <string>
#include <vector>
#include "core/cadtypes.h"
#include "materials/material.h"

extern int fontListBase;
extern float charWidths[256];
// How far each code's list moves the pen, in em units: what drawText moves per character at size 1.
extern float charAdvances[256];
extern int lastTextSize;

void buildFont();
// The width in the units of a font whose cell is 8 high, times `size`: about eight times what
// drawText covers; drawText's centring uses it.
double textWidth(std::string text, double size);
// The width drawText gives `text` on screen at `size`, in pixels of the overlay pass.
double drawnTextWidth(const std::string& text, double size);
void drawText(std::string text, int x, int y, TMaterialPtr material, bool centred, int size);
void drawFaces(const std::vector<TCADFace>& faces, TMaterialPtr material, bool bothSides, bool backOnly,
               bool pickColours);
