#pragma once
// What the layout objects' drawing shares: their rectangles as drawing rectangles, the frame of
// an entry area with its caption, scroll bars, and the placeholder of what the editor cannot
// show in place (pictures of the library, subforms, web and plug-in areas, graphs).
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
class VPicture;
}
class LayoutObject;
class VLayoutDocument;
class VIObj;
class GCVI_Handler;

namespace nexa {
class VColor;
}
// The look's accent colour (its colour 55): knobs, drag highlights.
nexa::VColor GetFormEditorAccentColor();

// The width of a scroll bar beside an area.
constexpr nexa::sLONG kLayoutScrollBarWidth = 16;
// The rectangle with the strips of its scroll bars: on the right for the vertical one, at the
// bottom for the horizontal one (kept within the coordinates' range).
LegacyRect GrowByScrollBars(LegacyRect r, bool vertical, bool horizontal);

// The rectangle (normalised) moved by the offsets.
nexa::VRect LegacyToDrawingRect(const LegacyRect& r, nexa::sWORD dh, nexa::sWORD dv);
// A stored text's lines as the text drawing takes them (CR and CR LF end a line).
nexa::VString LayoutTextLines(const nexa::VString& text);
// White inside, a grey frame, the caption centred (when not empty); with a picture of the form
// editor's (a path below its pictures folder), the picture scaled into the rectangle beneath the
// caption (nothing of it when it cannot be read).
void DrawLayoutPlaceholder(nexa::VGraphicContext& context, const nexa::VRect& rect, const nexa::VString& caption,
                           const char* picture = nullptr);
// The same with picture number n of the form editor's pictures ("Images/FormEditor/Pictures/n.png").
void DrawPictureNumberPlaceholder(nexa::VGraphicContext& context, nexa::sLONG number, const nexa::VString& caption,
                                  const nexa::VRect& rect);
// The picture a form object refers to, as the runtime finds it: "?N" or "pictlib:N" picture N of
// the document's database's library, ":N" the program's built-in picture N, "#PATH" a picture of
// the program's Resources folder. False when there is none.
bool FindLayoutPicture(const VLayoutDocument* document, const nexa::VString& reference, nexa::VPicture& out);
// Picture N of the library (N > 0), or the program's built-in picture -N ("Images/Buttons/Common/
// PICT_N.png" of its Resources) for a reference the wizard could not copy into the library.
bool FindLayoutLibraryPicture(const VLayoutDocument* document, nexa::sLONG number, nexa::VPicture& out);
// The first cell of a picture cut into columns and rows (a picture button's or pop-up's format:
// "COLUMNS;ROWS;REFERENCE;..."), fitted into the rectangle; false when the picture is not found.
bool DrawLayoutPictureCell(nexa::VGraphicContext& context, const VLayoutDocument* document, const nexa::VString& format,
                           const nexa::VRect& rect);
// An entry area as the editor shows it: the caption in the object's font and justification,
// turned by the rotation (0, 90, 180, 270), inside the painter's entry frame.
void DrawLayoutEntryArea(nexa::VGraphicContext& context, const LayoutObject& object, const nexa::VRect& rect,
                         const nexa::VString& caption, nexa::sLONG rotation);
// A pop-up or combo box of a painter that has no look for it: a button face with the title and
// the arrow that says it opens.
void DrawLayoutPopupFace(nexa::VGraphicContext& context, VIObj& info);
// The scroll bars in their strips outside the rectangle (right, bottom), of the object's painter
// or the one given; answers the rectangle with them.
nexa::VRect DrawLayoutOuterScrollBars(nexa::VGraphicContext& context, const LayoutObject& object, const nexa::VRect& rect,
                                      bool vertical, bool horizontal, GCVI_Handler* painter = nullptr);
// A scroll bar of the object's painter (or of the one given) in the rectangle.
void DrawLayoutScrollBar(nexa::VGraphicContext& context, const LayoutObject& object, const nexa::VRect& rect,
                         bool vertical, GCVI_Handler* painter = nullptr);
