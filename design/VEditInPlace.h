#pragma once
// The editor a layout object opens over its text to edit it directly on the form (a static
// text, a button's title): the toolbox's styled text view with a largest size of its own and a
// flag its owner keeps. The object owns it while editing and closes it when editing ends.
#include "platform/fenestra/VStyledTextEditView.h"

class VEditInPlace : public nexa::VStyledTextEditView {
 public:
  // Editable, selectable, several lines, wrapped; added to the parent.
  VEditInPlace(nexa::VView* parent, const nexa::VRect& bounds, const nexa::VString& text);

  // The largest size; a side already at or beyond its limit shrinks to it, a smaller one stays.
  void SetMaxSize(nexa::sLONG width, nexa::sLONG height);
  nexa::sLONG GetMaxWidth() const { return maxWidth; }
  nexa::sLONG GetMaxHeight() const { return maxHeight; }

  // Enter and Return end the editing: they are left to the view that holds the editor; Shift+Return
  // breaks the line.
  bool DoKeyDown(nexa::VKeyEvent* event) override;

  nexa::sLONG maxWidth = 32767;
  nexa::sLONG maxHeight = 32767;
  nexa::uBYTE fitsFlag = 0;  // the owner's: whether the text fits its rectangle

 protected:
  ~VEditInPlace() override = default;
};
