#pragma once
// The 36 standard 8 x 8 fill patterns of older form definitions, each with the line style and the
// share of foreground colour that stand for it today, and the painter's way of setting a context's
// colours for a design object.
#include "platform/pictor/PictorTypes.h"

namespace nexa {
class VColor;
class VFont;
class VGraphicContext;
class VRect;
}  // namespace nexa
class GCVI_Handler;
class VQzColor;

using VI_Pattern = nexa::uBYTE[8];

// The legacy patterns' own (forms/themes/LegacyPatterns.h): one definition for the program.
const VI_Pattern& GetSolidPattern();
const VI_Pattern& GetEmptyPattern();
// 0 for the solid and the empty pattern and for patterns outside the table.
nexa::uBYTE PatternLineStyle(const nexa::uBYTE* pattern);
nexa::uBYTE PatternDensity(const nexa::uBYTE* pattern);
// The solid pattern gives the foreground, the empty one the background, a table pattern the two
// blended by its density, any other pattern the foreground.
bool PatternColor(const nexa::uBYTE* pattern, const nexa::VColor& fore, const nexa::VColor& back, nexa::VColor& out);
// density x fore / 255 + (255 - density) / 255 x back per channel, truncated; opaque.
void BlendColors(nexa::sLONG density, const nexa::VColor& fore, const nexa::VColor& back, nexa::VColor& out);
// Two direct colours go to the context as they are; palette colours are resolved by the painter
// (the screen painter when null) as a control would get them.
void SetContextColors(nexa::VGraphicContext* context, const VQzColor& fore, const VQzColor& back,
                      GCVI_Handler* painter, bool design);
// The draw kind of an object of a form definition by its object kind (and control kind for active
// objects): what its default font is asked for.
nexa::sLONG DefaultFontDrawKind(nexa::sLONG objectKind, nexa::sLONG controlKind);
// The font the painter (the screen painter when null) gives such an object; the caller releases it.
nexa::VFont* GetObjectDefaultFont(nexa::sLONG objectKind, nexa::sLONG controlKind, const nexa::VRect& bounds,
                                  GCVI_Handler* painter, nexa::GReal scale);
