#pragma once
// Inside the drawing layer and the device contexts drawn on its pixels (platform/win32/gdi)
// only: the Cairo, Pango and fontconfig objects behind the classes.
// Other folders reach Cairo only through VDrawSurface::GetCairoSurface.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/PictorTypes.h"

namespace nexa {

class VAffineTransform;
class VColor;

// Sets the layer up with the machine's fonts when PictorSetup was not called.
void PictorEnsureSetUp();
PangoFontMap* PictorGetFontMap();
// A new Pango context on the shared font map with the fixed font options, at 72 units per
// inch. legacyAdvances rounds glyph advances to whole pixels. The caller unrefs it.
PangoContext* PictorNewPangoContext(bool legacyAdvances);
const cairo_font_options_t* PictorGetFontOptions();

// UTF-16 text as UTF-8 with, for each UTF-16 index (and one past the end), its byte offset.
struct PictorUTF8Text {
  std::string utf8;
  std::vector<int> byteOffsets;
};
void PictorToUTF8(const VString& text, PictorUTF8Text& out);
// The UTF-16 index of a byte offset (the last index at or before it).
sLONG PictorUTF16Index(const PictorUTF8Text& text, int byteOffset);

void PictorSetSourceColor(cairo_t* cr, const VColor& color);
cairo_matrix_t PictorToCairoMatrix(const VAffineTransform& transform);

}  // namespace nexa
