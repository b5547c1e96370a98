#pragma once
// How a page form's field blocks (a field with its label, a named group's box) are packed:
// first fit over the free rectangles of the page's field area, each placed block splitting its
// area into what is left beside and below it; then the form shrunk to what was placed.
#include "legacy/compat/LegacyRect.h"

class LayoutObject;

// The blocks of a form, one after the other (the sample's iterator over its field groups).
class AFormBlockSource {
 public:
  virtual ~AFormBlockSource() = default;
  // The chain of the next block made inside area, with an extra chain drawn behind it (a group's
  // box; null when none) and whether its group is named; null when it does not fit there. more:
  // whether anything is left to place after this call.
  virtual LayoutObject* Next(const LegacyRect& area, bool& more, bool& named, LayoutObject*& extra) = 0;
};

struct PagePlacement {
  LayoutObject* blocks = nullptr;  // the placed blocks' chain (its last object)
  LayoutObject* extras = nullptr;  // their extra chains'
  bool empty = true;               // nothing was placed on the page
  bool more = true;                // blocks are left for another page
};

struct PagePacking {
  bool stacked = false;            // blocks only below one another, never beside
  bool fixedSize = false;          // the form keeps its size: no content bounds are gathered
  LegacyRect groupMargins;         // around a named group's block in the content bounds (top, left, bottom, right)
  bool firstPage = true;           // the marker below the blocks follows them
  nexa::sLONG marker = 0;          // in: the fixed objects' bottom; out: below the lowest block on page 1
  LegacyRect content;              // the union of the placed blocks (with margins)
  bool hasContent = false;
};

// Places blocks of the source on one page whose field area is given, until none fits or none is
// left. Areas narrower than 41 or lower than 10 are not kept.
void PlacePageBlocks(AFormBlockSource& source, const LegacyRect& fieldArea, PagePacking& packing, PagePlacement& out);

// The form rectangle narrowed and lowered to the content (with the page spacing's margins
// around it, within which the fields are placed), each by the slack beyond 10, limited to the room beside a button bar when
// one is given (its free width and height); never narrower than kMinFormWidth. True when it
// changed, so that the form is built again at the new size.
bool ShrinkFormToContent(LegacyRect& form, const LegacyRect& fieldArea, LegacyRect content, nexa::sWORD hMargin,
                         nexa::sWORD vMargin, const nexa::sLONG* freeWidth, const nexa::sLONG* freeHeight);

constexpr nexa::sWORD kMinFormWidth = 250;
// A form rectangle narrower or lower than this holds nothing.
constexpr nexa::sWORD kMinFormSide = 40;
