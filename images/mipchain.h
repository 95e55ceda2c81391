// The levels below an image in a mip chain, made on the CPU by 2 x 2 box filtering, so that a
// large texture's chain can be made off the OpenGL thread or a few rows at a time between frames
// instead of in one driver call that blocks for seconds.
#pragma once
#include <vector>
#include "images/decodedimage.h"

// The size of the level below one of `width` x `height`, as OpenGL counts mip levels: each side
// halved and rounded down, at least 1.
int halvedSide(int side);

// An image of halvedSide(source.width) x halvedSide(source.height) with the source's bytes per
// pixel, its pixels not yet set.
TDecodedImage halvedImageOf(const TDecodedImage& source);

// Fills the rows [firstRow, firstRow + rowCount) of `target` (an image of halvedImageOf(source))
// with the rounded mean of the 2 x 2 source pixels each covers. A side of odd length leaves its
// last source column or row out; a side of 1 pixel is averaged along the other side only.
void halveRows(const TDecodedImage& source, TDecodedImage& target, int firstRow, int rowCount);

// Every level below `base`, down to 1 x 1, each halved from the one above with halveRows, its
// rows spread over `threads` threads (one where the caller already keeps every core busy).
std::vector<TDecodedImage> boxFilteredChain(const TDecodedImage& base, int threads);
