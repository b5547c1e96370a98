#pragma once
// A text editor frame: one line or many, wrapped to its width or scrolled sideways, plain or
// styled, with a caret, a selection, the clipboard (the public scrap), undo and redo, a text
// limit, a placeholder, a password look and read-only use. The text lives in a VTextEditModel;
// Pango lays it out (VTextLayout). Keys: characters, Backspace, Delete, arrows (shift extends,
// control goes by words), Home, End, PageUp, PageDown, Return in multi-line text, and the
// control shortcuts A, C, X, V, Z, Y (shift with Z redoes). The mouse places the caret, drags a
// selection, and selects words (double click) and paragraphs (triple click).
#include <functional>

#include "platform/fenestra/IFocusable.h"
#include "platform/fenestra/ITextFilterDelegate.h"
#include "platform/fenestra/VSpellChecker.h"
#include "platform/fenestra/VTextEditLayout.h"
#include "platform/fenestra/VTextEditModel.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

class VFont;
class VView;

// Property bits (ENTE_properties).
enum : uLONG {
  kTextMultiLine = 0x1,
  kTextVerticalScrollBar = 0x2,
  kTextVerticalScrolling = 0x4,
  kTextHorizontalScrollBar = 0x8,
  kTextHorizontalScrolling = 0x10,
  kTextTransparent = 0x40,
  kTextRightToLeft = 0x100,
  kTextPassword = 0x200,
  kTextReadOnly = 0x400,
  kTextSelectable = 0x8000,
  kTextEntryAllowed = 0x20000,
  kTextVisible = 0x40000,
  kTextWordWrap = 0x80000,
  kTextStyled = 0x200000,
  kTextPlain = 0x20000000,
};

// An entry of the spelling part of a text's context menu.
struct VSpellMenuItem {
  VString text;
  sLONG id = 0;         // the value the choice answers
  sLONG parentID = -1;  // the item whose submenu holds it; -1 the menu itself
  bool separator = false, enabled = true, checkable = false, checked = false;
  uLONG style = 0;
};

class VStyledTextEditView : public VUserFrame, public IFocusable, public ISpellCheckerDelegate {
 public:
  // Added to the parent when one is given; scrolled to the origin when one is given.
  VStyledTextEditView(VView* parent, uLONG properties, const VRect& bounds, const VPoint* scrollOrigin = nullptr);

  VFrame* GetFocusFrame() override { return this; }
  bool AllowTakeFocus() override;

  void SetProperty(uLONG bits, bool on);
  bool GetProperty(uLONG bits) const { return (fProperties & bits) == bits; }
  uLONG GetProperties() const { return fProperties; }
  void SetFont(VFont* font);
  VFont* GetFont() const;
  void SetTextColor(const VColor& color);
  void SetBackColor(const VColor& color);
  void SetJustification(AlignStyle align);
  void SetPlaceHolder(const VString& text);
  // At most this many characters (0: no limit); what goes past is not taken.
  void SetTextLimit(sLONG limit) { fLimit = limit < 0 ? 0 : limit; }
  void SetFilterDelegate(ITextFilterDelegate* delegate) { fFilter = delegate; }
  // Ends the settings: lays the text out and draws it.
  void FinalizeInit();

  // ---- Text and selection (positions are UTF-16 offsets from 0).
  void SetText(const VString& text);
  // A new text with its runs (styled views show them) and references, without history.
  void SetStyledText(const VString& text, const std::vector<VTextStyle>& styles,
                     const std::vector<VTextReference>& references = {});
  const std::vector<VTextReference>& GetReferences() const { return fModel.GetReferences(); }
  // How references show (kRefsShowValues, kRefsShowSources): the text of each becomes its
  // source or its value again, without history.
  void SetReferenceDisplay(uLONG mask);
  uLONG GetReferenceDisplay() const { return fRefDisplay; }
  // The text, runs and references with every reference showing its value, as they are stored.
  void GetContent(VString& outText, std::vector<VTextStyle>& outStyles, std::vector<VTextReference>& outRefs) const;
  // A position of the text shown as the same position of the stored text (GetContent): while
  // references show their sources, one inside a reference goes to its start.
  sLONG GetStoredPosition(sLONG pos) const;
  // The reference under a position of the text; null for none.
  const VTextReference* GetReferenceAt(sLONG pos) const;
  const VString& GetText() const { return fModel.GetText(); }
  // end -1: to the end; the caret stands at the end.
  void Select(sLONG start, sLONG end);
  void GetSelection(sLONG& start, sLONG& end) const;
  sLONG GetCaret() const { return fCaret; }
  // Replaces the selection as a user's input (the filter and the limit apply); false when the
  // view takes no input. A text past the limit is cut between two characters as the user sees
  // them (never inside a surrogate pair or a combining sequence).
  bool InsertText(const VString& text);
  sLONG GetTextLimit() const { return fLimit; }
  // The same with the runs of the text (from 0), in a styled view.
  bool InsertStyledText(const VString& text, const std::vector<VTextStyle>& runs);
  // The text's runs, when styled.
  void ApplyStyle(const VTextStyle& style);
  const std::vector<VTextStyle>& GetStyles() const { return fModel.GetStyles(); }
  uLONG GetChangeStamp() const { return fModel.GetChangeStamp(); }
  bool CanUndo() const { return fModel.CanUndo(); }
  bool CanRedo() const { return fModel.CanRedo(); }
  void ResetUndoRedo() { fModel.ResetUndoRedo(); }

  // IFocusable's edit commands.
  bool Cut() override;
  bool Copy() override;
  bool Paste() override;
  bool Clear() override;
  bool SelectAll() override;
  bool Undo() override;
  bool Redo() override;

  // ---- Geometry and scrolling.
  // The text position at a point of the frame.
  sLONG GetCharOffsetFromPos(const VPoint& pos) const;
  // The caret's rectangle in the frame.
  VRect GetCaretRect() const;
  // Where the caret stands before a position, in the frame: the top of its line, and the line's
  // height.
  VPoint GetPosFromCharOffset(sLONG pos, GReal* outLineHeight = nullptr) const;
  void ScrollToSelection();
  void Scroll(GReal dx, GReal dy);
  VPoint GetScrollPosition() const { return VPoint(fScrollX, fScrollY); }
  // The size of the laid-out text.
  VRect GetTextBounds() const;
  GReal GetLineHeight() const;
  static constexpr GReal kMargin = 2;

  // ---- Spelling (the spell checker service's): while on, the misspelled words are underlined
  // and a right click on one offers its guesses, to ignore it and to learn it.
  void EnableContinuousSpellCheck(bool on);
  bool IsEnabledContinuousSpellCheck() const { return fSpellCheck; }
  // The misspelled words now (checked again after each change).
  const std::vector<SpellCheckResult>& GetMisspelledWords() const;
  // The spelling items for the word at a position: its guesses, a separator, "Ignore Spelling"
  // and "Learn Spelling", valued from firstValue on; outHasSuggestions: the word is misspelled
  // and has guesses. Nothing when the position is on no misspelled word.
  void GetSpellCheckContextMenuItems(sLONG pos, std::vector<VSpellMenuItem>& out, sLONG firstValue,
                                     bool& outHasSuggestions);
  // Does what the item of that value stands for; false when it is none of the last items asked.
  bool OnSpellCheckContextMenuSelectItem(sLONG value);
  void DoSpellingChanged() override;

  // Told after every change of the text by the user.
  void SetChangeHandler(std::function<void()> handler) { fOnChange = std::move(handler); }

  // A view that its owner draws and feeds with events itself, outside any window (a form's text
  // entry): the owner tells it when it has the keyboard.
  void SetHostFocus(bool focused);
  bool HasTextFocus() const { return fHostFocus || IsFocused(); }
  // The paragraphs laid out: a keystroke lays out again only the paragraphs it touched.
  const VTextEditLayout& GetTextLayout() const;

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseMoved(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseUp(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseWheel(VMouseEvent* event) override;
  // The selection dragged to a position: moved there (copied with copy); its styles go along.
  // False when it is dropped on itself or there is nothing to drop.
  bool DropSelection(sLONG offset, bool copy);
  // A press in the selection that moved: its text is being dragged. Cancelled, it drops nowhere.
  bool IsDraggingSelection() const { return fDragPending && fDropOffset >= 0; }
  void CancelSelectionDrag();
  bool DoKeyDown(VKeyEvent* event) override;
  // An input method's text being composed shows at the caret, underlined, outside the text
  // until it is typed.
  bool DoComposition(const VString& text, sLONG caret) override;
  const VString& GetComposition() const { return fComposition; }
  void DoFocusChanged(bool focused) override;
  void DoBoundsChanged(const VRect& oldBounds) override;

 protected:
  ~VStyledTextEditView() override;

 private:
  // The layout of the text, its settings brought up to date.
  const VTextEditLayout& Layout() const;
  void TextChanged(bool byUser);
  void SetSelectionInternal(sLONG anchor, sLONG caret, bool reveal);
  bool Editable() const;
  sLONG MoveCaret(sLONG from, uLONG key, bool byWord) const;
  bool ReplaceSelection(const VString& text, bool typing);
  bool ShowSpellingMenu(const VPoint& pos, VMouseEvent* event);
  static constexpr sLONG kSpellMenuFirstValue = 1000;

  uLONG fProperties;
  VTextEditModel fModel;
  mutable VTextEditLayout fLayout;
  // The whole text is to be given again; until then edits need not be told to the layout.
  mutable bool fLayoutDirty = true;
  bool fHostFocus = false;
  VRefPtr<VFont> fFont;
  VColor fTextColor, fBackColor;
  AlignStyle fJustification = AL_LEFT;
  VString fPlaceHolder;
  sLONG fLimit = 0;
  uLONG fRefDisplay = kRefsShowValues;
  ITextFilterDelegate* fFilter = nullptr;
  sLONG fAnchor = 0, fCaret = 0;
  GReal fScrollX = 0, fScrollY = 0;
  bool fSelecting = false;
  sLONG fSelectUnit = 1;  // 1 characters, 2 words, 3 paragraphs (from the click count)
  sLONG fUnitStart = 0, fUnitEnd = 0;
  bool fDragPending = false;  // a press in the selection, until it moves (a drag) or is released
  VPoint fDragFrom;
  sLONG fDropOffset = -1;
  std::function<void()> fOnChange;
  VString fComposition;
  sLONG fCompositionCaret = 0;
  bool fSpellCheck = false;
  mutable std::vector<SpellCheckResult> fMisspelled;
  mutable uLONG fSpellStamp = ~uLONG(0);  // the text's change stamp when last checked
  // What the last spelling items stand for: the word's range and the guesses by value.
  sLONG fSpellFirstValue = 0, fSpellWordStart = 0, fSpellWordLength = 0;
  std::vector<VString> fSpellGuesses;
  VString fSpellWord;
};

}  // namespace nexa
