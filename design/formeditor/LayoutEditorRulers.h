#pragma once
// The rulers of the form editor: where their ticks fall for a unit and a zoom, which carry a
// label and what it reads, and their drawing in the bands under and to the right of the view.
#include "platform/fundus/Kernel.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class LayoutEditor;
struct FormRecord;

// The undo action of marker changes.
constexpr nexa::sWORD kMarkerUndo = 10;

enum : nexa::uBYTE { kRulerPoints = 0, kRulerCentimetres = 1, kRulerInches = 2 };

struct RulerTicks {
  double step = 10;            // form units from one tick to the next
  nexa::sLONG labelEvery = 5;  // every n-th tick carries a label
  nexa::sLONG factor = 1;
  nexa::uBYTE unit = kRulerPoints;
  // The view pixels from one tick to the next at the zoom.
  double PixelStep(double zoom) const { return step * zoom; }
  // The label of tick i (a multiple of labelEvery).
  nexa::sLONG Label(nexa::sLONG tick) const;
};

// The ticks of a unit at a zoom for a resolution in dots per inch (72 for 0). A centimetre is
// resolution / 2.54 units, not rounded down to whole pixels: 10 cm measure 283.46 units at 72 dpi.
RulerTicks ComputeRulerTicks(nexa::uBYTE unit, double zoom, nexa::sLONG resolution);

// The horizontal ruler's height and the vertical one's width (room for three digits).
constexpr nexa::GReal kRulerThickness = 18;
constexpr nexa::GReal kVerticalRulerWidth = 28;

// Draws both rulers of the editor (its horizontalRulerRect and verticalRulerRect, view
// coordinates) with the unit given.
void DrawRulers(nexa::VGraphicContext& context, const LayoutEditor& editor, nexa::uBYTE unit);

// The markers across the form (the view's part of it), in the designer's marker colour, and,
// when the editor shows their labels, a label per marker ("Header 40"...) whose boxes go into the
// editor's label rectangles (view coordinates) for the cursor and the clicks.
void DrawMarkerLines(nexa::VGraphicContext& context, LayoutEditor& editor);

// The positions a marker slot may take between its neighbours (from the top: the header, its
// repeats, the detail, the breaks, the footer); false for a slot not in use.
bool MarkerLimits(const FormRecord& record, nexa::sLONG slot, nexa::sWORD& low, nexa::sWORD& high);
// The marker slot whose label is under a view point, or -1.
nexa::sLONG MarkerLabelAt(const LayoutEditor& editor, const nexa::VPoint& view);
// Removes a repeat or break marker (the header, detail and footer stay, and so does the last
// break), one undo action; false (nothing changed) when it may not go.
bool DeleteMarker(LayoutEditor& editor, nexa::sLONG slot);
// The rulers' unit as the ruler dialog chose it (0 points, 1 centimetres, 2 inches): the form is
// marked changed (its editor settings keep the unit) and shown rulers are redrawn. False for
// another unit, which changes nothing.
bool SetRulerUnit(LayoutEditor& editor, nexa::sLONG unit);
