#pragma once
// The editor of a list box cell edited as text: it starts with the cell's value as text, wholly
// selected (the first key typed replaces it), takes the keys of a one-line entry and gives back
// the typed text as a value of the kind the cell began with. It remembers the value it started
// from, so that an edit that ends with the same text changes nothing.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"
#include "platform/pictor/VTextStyle.h"

namespace nexa {
class VGraphicContext;
class VValueSingle;
}  // namespace nexa
class VGridFont;

class VGridInputTextBox {
 public:
  // What a key did: taken, left to the list box, or the edit must move on (Tab from a key the
  // editor knows), forwards or backwards.
  enum : nexa::sLONG { kKeyTaken = 0, kKeyLeft = 1, kKeyNextCell = 2, kKeyPreviousCell = 3 };

  VGridInputTextBox(nexa::sLONG col, nexa::sLONG row);
  virtual ~VGridInputTextBox();
  VGridInputTextBox(const VGridInputTextBox&) = delete;
  VGridInputTextBox& operator=(const VGridInputTextBox&) = delete;

  // A cell of a multi-style column holds styled span text: the editor shows its plain text,
  // keeps its styles along the typing and gives the span text back. Set before SetValue.
  void SetMultiStyle(bool on) { fMultiStyle = on; }
  bool IsMultiStyle() const { return fMultiStyle; }
  const nexa::VString& GetSpanText() const { return fSpan; }
  // The text or a style differs from what the edit began with.
  bool IsStyledTextChanged() const { return !fSpan.EqualToStringRaw(fStartSpan); }
  // The plain text's style runs (multi-style only).
  std::vector<nexa::VTextStyle> GetStyles() const;
  // Text and styles as a styled view left them, with its selection.
  void SetStyledContent(const nexa::VString& plain, const std::vector<nexa::VTextStyle>& styles, nexa::sLONG start,
                        nexa::sLONG end);
  void Select(nexa::sLONG start, nexa::sLONG end);

  nexa::sLONG GetColumn() const { return fCol; }
  nexa::sLONG GetRow() const { return fRow; }
  // The value and its text as the cell shows it (null: an empty cell); the whole text selected.
  void SetValue(const nexa::VValueSingle* value, const nexa::VString& text);
  const nexa::VValueSingle* GetStartValue() const { return fStart.get(); }
  const nexa::VString& GetText() const { return fText; }
  void SetText(const nexa::VString& text);
  // A new value of the start value's kind (text when the cell was empty) read from the text.
  nexa::VValueSingle* NewValue() const;
  bool IsModified() const { return fModified; }
  void SetModified(bool modified) { fModified = modified; }
  // Selection as character positions [start, end).
  nexa::sLONG GetSelectionStart() const { return fSelStart; }
  nexa::sLONG GetSelectionEnd() const { return fSelEnd; }
  void SelectAll();
  // Undo puts back the text before the last change.
  bool Undo();
  void ClearSelection();

  // Keys with the toolbox's codes (8 Backspace, 46 Delete, 37/39 the arrows, 36 Home, 35 End)
  // and the characters typed.
  virtual nexa::sLONG HandleKey(nexa::sLONG keyCode, const nexa::VString& characters, bool shift);

  virtual void Draw(nexa::VGraphicContext* gc, const nexa::VRect& cell, const VGridFont& font) const;

 private:
  void Replace(const nexa::VString& with);

  nexa::sLONG fCol, fRow;
  std::unique_ptr<nexa::VValueSingle> fStart;
  nexa::VString fText, fUndoText;
  bool fMultiStyle = false;
  nexa::VString fSpan, fUndoSpan, fStartSpan;
  nexa::sLONG fSelStart = 0, fSelEnd = 0;
  bool fModified = false;
};
