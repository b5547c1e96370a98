#pragma once
// Labels of a table's selection printed from the label document: each record (as many times as
// the document's labels per record) drawn from the document's elements in one cell of a sheet
// of rows x columns, filled across each row or down each column from the first label the
// document names, on as many pages as the records need.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VColor.h"

class LabelDocument;
struct LabelElement;
class VDBTableContext;

namespace nexa {
class VFont;
class VGraphicContext;
}

// One element drawn with its label's top left at (left, top): texts, rectangles, rounded
// rectangles, ovals, lines, pictures and field lists (the table's current record). Shapes are
// painted and framed with the old port model's pens: their 8 x 8 patterns in their two colours,
// frames inside the bounds. printing: at full size in the colours of paper; otherwise through
// the document's zoom around its label frame, in the editor's colours.
void DrawLabelElement(nexa::VGraphicContext* gc, const LabelDocument& document, const LabelElement& element,
                      VDBTableContext* table, nexa::GReal left, nexa::GReal top, bool printing);

// The font a text or field list is drawn in, on paper and in the editor alike (sizes below 6
// points at 6), and what the editor measures its elements with: their texts' widths and the
// height of a line (ascent + descent + leading + 2, in whole points).
nexa::VFont* RetainLabelElementFont(const LabelElement& element);
nexa::sWORD LabelElementLineHeight(const LabelElement& element);
nexa::sWORD LabelElementTextWidth(const LabelElement& element, const std::vector<nexa::uBYTE>& macText);

// True when labels were printed; false with the reason otherwise (nothing is written then).
// The print record's last page (when not 0) ends the run after that page. The document is named
// after the table unless a name is given.
bool PrintLabelDocument(VDBTableContext* table, const LabelDocument& document, nexa::VString* outError,
                        const nexa::VString* documentName = nullptr);

// The colour of a label colour code: 0 to 7 the basic colours (as a background black first,
// as a foreground white first), 256 to 511 the palette, 1000 black and 1001 white on paper.
nexa::VColor LabelColor(nexa::sWORD code, bool foreground, bool printing);
