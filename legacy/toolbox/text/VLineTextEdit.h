#pragma once
// The single-line editor of the native edit frame (edit boxes and drop-downs), as far as they need it:
// one run of plain text with a selection, typed keys, the caret moved by the arrows, Home and
// End, drawn in one font, and a modified flag. Positions are 0-based character offsets; a
// selection runs from its start up to, not including, its end.
#include <string>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VKeySwitch;
class VPainter;
class VString;

class VLineTextEdit : public VObject {
 public:
  VLineTextEdit() = default;

  // start to end (-1: the end of the text).
  void SetText(const VString& text, sLONG start = 0, sLONG end = -1);
  void GetText(VString& target, sLONG start = 0, sLONG end = -1) const;
  sLONG GetLength() const { return sLONG(fText.size()); }
  void SetSelection(sLONG start, sLONG end);
  void GetSelection(sLONG& start, sLONG& end) const {
    start = fStart;
    end = fEnd;
  }
  void SelectAll() { SetSelection(0, GetLength()); }
  bool IsModified() const { return fModified; }
  void SetModified(bool flag) { fModified = flag; }
  void SetActive(bool flag) { fActive = flag; }
  bool IsActive() const { return fActive; }
  void SetFocused(bool flag) { fFocused = flag; }
  bool IsFocused() const { return fFocused; }

  // 0 when the key was taken (typed, deleted or moved the caret), 1 otherwise.
  sLONG KeyDown(const VKeySwitch& key);
  // The caret at a horizontal position of the text (left of its first character at 0).
  void ClickAt(VPainter& painter, sLONG x, bool extend);
  // The text at (left, top) in the painter's current font, the selection shown while focused.
  void Draw(VPainter& painter, sLONG left, sLONG top, sLONG width, sLONG height);

 private:
  void ReplaceSelection(const std::u16string& with);

  std::u16string fText;
  sLONG fStart = 0, fEnd = 0;
  bool fModified = false;
  bool fActive = false;
  bool fFocused = false;
};

}  // namespace oldbox
