#pragma once
// What a styled text edit view asks of its filter delegate while the user edits: the text it
// keeps of an input, the effect of an edit on the text and the selection, where the selection
// may stand, and whether there is a filter at all.
#include "platform/fundus/VString.h"

namespace nexa {

// Directions of an edit, as the view reports them.
enum ETextEditDirection : sLONG { eTextEditNone = 0, eTextEditForward = 1, eTextEditBackward = 2 };

class ITextFilterDelegate {
 public:
  virtual ~ITextFilterDelegate() = default;
  // The characters of the input the filter keeps; returns the output's length.
  virtual sLONG GetFilteredText(const VString& input, VString& output) const = 0;
  // Applies typed text (a deletion when empty) at the selection [start, end), 0-based.
  virtual void FilterEdit(VString& text, sLONG& start, sLONG& end, const VString& typed, sLONG direction) = 0;
  virtual void AdjustSelection(sLONG& start, sLONG& end, sLONG direction) = 0;
  virtual bool HasNoFilter() const = 0;
  virtual bool HasEditableGroups() const = 0;
};

}  // namespace nexa
