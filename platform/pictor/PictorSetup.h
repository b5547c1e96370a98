#pragma once
// Set-up and shutdown of the drawing layer.
//
// PictorSetup fixes, in one place, how every context renders text: grey antialiasing, no
// hinting, hint metrics off, and 72 units per inch (Pango's default would be 96), so that a
// font of size 12 is 12 pixels on a window and 12 points on paper. It is called once by the
// application before anything draws; a context made before it sets the layer up on the spot
// with the machine's own fonts.
//
// Tests and headless runs pass the repository's font configuration (fonts/fonts.conf, given to
// fontconfig through FONTCONFIG_FILE) so that text measures and draws alike on every machine.
// Whoever runs with a real display may pass none and get the machine's fonts.
//
// PictorShutdown releases the fonts and the layer's font map (which goes with its last holder:
// a context still open, one of Pango's font threads still running), so that the leak checker sees
// nothing left; every test program that draws calls it at its end (see
// tests/PictorTestEnvironment.h). The layer may be set up again afterwards, with a new map.
#include "platform/fundus/VString.h"

namespace nexa {

// fontConfigFile: a fontconfig file to use instead of the machine's; empty keeps the machine's.
// Fails (VE_FILE_NOT_FOUND) when the file is given and missing; the layer is then not set up.
VError PictorSetup(const VString& fontConfigFile = VString());
void PictorShutdown();
// Whether the fonts are loaded: a set-up layer loads them where text is first drawn or measured.
bool IsPictorSetUp();

// Whether a font family is offered by name (in font lists and menus). On the repository's
// configuration only its pinned faces are (DejaVu and Liberation): the fonts of other scripts it
// lets fontconfig fall back on, where the machine has them, draw what those faces lack but are
// never listed, so that font menus are the same on every machine. With the machine's fonts,
// every family is.
bool PictorListsFontFamily(const char* family);

// The repository's font configuration, from the source tree the program was built from; empty
// when that tree is not there.
VString PictorGetBuiltInFontConfigFile();

}  // namespace nexa
