#pragma once
// The language's colour codes: 0-7 the basic colours, 256 + n entry n of the 256-colour palette,
// 1000 (foreground) and 1001 (background) no colour. Colours are 24-bit RGB, red in the high
// byte.
#include "platform/fundus/Kernel.h"

struct PaletteEntry {
  nexa::uWORD red;
  nexa::uWORD green;
  nexa::uWORD blue;
};

// The palette's layout: a count, then that many entries of 16-bit components.
struct PaletteTable {
  nexa::uWORD count;
  PaletteEntry entries[256];
};

constexpr nexa::sWORD kNoForegroundColor = 1000;
constexpr nexa::sWORD kNoBackgroundColor = 1001;

// The 24-bit colour of the components' high bytes.
nexa::sLONG ColorToRGB(nexa::uWORD red, nexa::uWORD green, nexa::uWORD blue);
// Beyond the palette on either side: its last entry.
nexa::sLONG PaletteColor(nexa::sLONG index);
// A copy of the palette for code that reads it whole.
const PaletteTable* GetPaletteTable();
// Foreground 1000 gives -1, background 1001 gives -2; the background swaps codes 0 and 1
// (0 is white, 1 black).
void ColorCodesToRGB(nexa::sWORD foregroundCode, nexa::sWORD backgroundCode, nexa::sLONG* outForeground,
                     nexa::sLONG* outBackground);
