// The sizes an input form lets its window take: fixed directions, the form's limits, and the
// objects' extent for a form that follows its window.
#include <algorithm>

#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"

using namespace nexa;

namespace {

VFormRecord* FormRecordOf(const saisierec& controller) {
  VFormContext* form = controller.GetFormContext();
  VFormRecord* definition = form ? form->GetFormDefinition() : nullptr;
  return definition && definition->kind == kRecordForm ? definition : nullptr;
}

// The largest right (bottom) edge of the objects of pages 1 to the last.
sLONG ObjectsExtent(const VFormRecord& definition, bool horizontal) {
  sLONG extent = 0;
  for (size_t page = 1; page < definition.pages.size(); ++page) {
    const VFormRecord::Page& p = definition.pages[page];
    for (VObjectRecord* r = p.first; r; r = r == p.last ? nullptr : r->next)
      extent = std::max<sLONG>(extent, horizontal ? r->bounds.right : r->bounds.bottom);
  }
  return extent;
}

}  // namespace

namespace {

// A direction's limits: 0 to 32000 for a form that is not resizable, else the form's own and
// whether that direction is free.
bool DirectionLimits(const saisierec& controller, bool horizontal, sLONG* outMinimum, sLONG* outMaximum) {
  VFormContext* form = controller.GetFormContext();
  if (!form || !form->IsResizable()) {
    *outMinimum = 0;
    *outMaximum = 32000;
    return true;
  }
  const VFormRecord* definition = FormRecordOf(controller);
  if (!definition) {
    *outMinimum = *outMaximum = 0;
    return false;
  }
  *outMinimum = horizontal ? definition->minWidth : definition->minHeight;
  *outMaximum = horizontal ? definition->maxWidth : definition->maxHeight;
  return (horizontal ? definition->fixedWidth : definition->fixedHeight) == 0;
}

}  // namespace

bool saisierec::GetWidthLimits(sLONG* outMinimum, sLONG* outMaximum) const {
  return DirectionLimits(*this, true, outMinimum, outMaximum);
}

bool saisierec::GetHeightLimits(sLONG* outMinimum, sLONG* outMaximum) const {
  return DirectionLimits(*this, false, outMinimum, outMaximum);
}

void saisierec::SetWidthFixed(bool fixed) {
  if (VFormRecord* definition = FormRecordOf(*this)) definition->fixedWidth = fixed ? 1 : 0;
}

void saisierec::SetHeightFixed(bool fixed) {
  if (VFormRecord* definition = FormRecordOf(*this)) definition->fixedHeight = fixed ? 1 : 0;
}

void saisierec::SetWidthLimits(sWORD minimum, sWORD maximum) {
  if (VFormRecord* definition = FormRecordOf(*this)) {
    definition->minWidth = minimum;
    definition->maxWidth = maximum;
  }
}

void saisierec::SetHeightLimits(sWORD minimum, sWORD maximum) {
  if (VFormRecord* definition = FormRecordOf(*this)) {
    definition->minHeight = minimum;
    definition->maxHeight = maximum;
  }
}

void saisierec::ComputeWindowLimits(sLONG* outMinWidth, sLONG* outMaxWidth, sLONG* outMinHeight,
                                    sLONG* outMaxHeight) const {
  // The form sits at its origin in the window (below a menu bar), without a frame margin; the
  // laid-out size is the window's content, origin included.
  const VFormRecord* definition = FormRecordOf(*this);
  VFormContext* form = GetFormContext();
  for (int horizontal = 1; horizontal >= 0; --horizontal) {
    const sLONG origin = form ? sLONG(horizontal ? form->GetOriginX() : form->GetOriginY()) : 0;
    sLONG minimum = 0, maximum = 0;
    const bool free = horizontal ? GetWidthLimits(&minimum, &maximum) : GetHeightLimits(&minimum, &maximum);
    if (!free) {
      minimum = maximum = horizontal ? fFrameWidth : fFrameHeight;
    } else if (form && form->AllowsResize(horizontal != 0)) {
      if (definition) minimum = std::max(minimum, origin + ObjectsExtent(*definition, horizontal != 0));
    } else {
      minimum = std::max(minimum, origin);
    }
    *(horizontal ? outMinWidth : outMinHeight) = minimum;
    *(horizontal ? outMaxWidth : outMaxHeight) = maximum;
  }
}

void saisierec::UpdateWindowLimits() {
  if (fFrameWidth <= 0 || fFrameHeight <= 0) return;
  ComputeWindowLimits(&fWindowLimits[0], &fWindowLimits[1], &fWindowLimits[2], &fWindowLimits[3]);
  fHasWindowLimits = true;
}
