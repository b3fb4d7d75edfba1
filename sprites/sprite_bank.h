// The sprite bank: two surface arrays indexed together by slot number, DA
// holding the masks and DP the paints. A slot is stamped by transferring its
// mask with SRCAND and then its paint with SRCPAINT, so a pixel is transparent
// where the mask is white and the paint black, and opaque in colour C where
// the mask is black and the paint C.
//
// Slot map once start-up has run:
//   0         the templates, never drawn on
//   1 .. 8    hatch patterns 0 .. 7 (InitDif)
//   9         the cursor (InitCur)
//   10 .. 24  the cursor thinned out: slot 9 + L keeps 16 - L of every 16
//             of its pixels
#pragma once

#include <cstdint>

#include "raster/surface.h"

namespace tw {

// Every slot's two surfaces are this many pixels square.
inline constexpr int kSpriteSize = 41;

struct SpriteBank {
  // Element 0 of each array: DA(0) back white, fore black, fill black solid;
  // DP(0) back black, fore white, fill white solid.
  SpriteBank();
  SurfaceArray DA;  // masks
  SurfaceArray DP;  // paints
  // Adds one slot: the paint array grows first, and each array's new index
  // is taken from that array's own upper index.
  void Spawn();
};

// Builds the eight hatch patterns in the next eight slots (1..8 on a fresh
// bank) by drawing lines on the paint and inverting it into the mask.
void InitDif(SpriteBank& bank);

// Builds the cursor in the next slot (9 after InitDif) and its fifteen
// thinned-out copies after it (10..24), cutting with hatch slots 1..8.
void InitCur(SpriteBank& bank);

// The cursor is a fan of 21 triangles from the tip (0, 0). Step s (0..21)
// of the fan has the angle 135 + 2.25 * s degrees, as a 32-bit float.
float FanAngle(int32_t step);
// The outer vertex of step s: (round(30 sin a), round(-30 cos a)), rounded
// half to even, for the angle a of FanAngle(s) turned into radians.
Point FanVertex(int32_t step);

}  // namespace tw
