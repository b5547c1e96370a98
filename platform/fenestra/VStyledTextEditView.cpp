#include "platform/fenestra/VStyledTextEditView.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>

#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {

namespace {

const UniChar kBullet = 0x2022;

bool IsLineBreak(UniChar c) { return c == '\r' || c == '\n'; }

}  // namespace

VStyledTextEditView::VStyledTextEditView(VView* parent, uLONG properties, const VRect& bounds, const VPoint* scrollOrigin)
    : VUserFrame(bounds),
      fProperties(properties),
      fFont(VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, 12))),
      fTextColor(0, 0, 0),
      fBackColor(255, 255, 255) {
  if (scrollOrigin) {
    fScrollX = scrollOrigin->GetX();
    fScrollY = scrollOrigin->GetY();
  }
  if (parent) parent->AddChild(this);
}

VStyledTextEditView::~VStyledTextEditView() {
  if (VSpellChecker* checker = VSpellChecker::Get(); checker && checker->GetDelegate() == this) checker->SetDelegate(nullptr);
}

bool VStyledTextEditView::AllowTakeFocus() { return AcceptsFocus() && (GetProperty(kTextSelectable) || Editable()); }

bool VStyledTextEditView::Editable() const { return !GetProperty(kTextReadOnly) && GetProperty(kTextEntryAllowed); }

void VStyledTextEditView::SetProperty(uLONG bits, bool on) {
  const uLONG before = fProperties;
  fProperties = on ? fProperties | bits : fProperties & ~bits;
  if (before == fProperties) return;
  Invalidate();
}

void VStyledTextEditView::SetFont(VFont* font) {
  if (!font) return;
  fFont = VRefPtr<VFont>(font);
  Invalidate();
}

VFont* VStyledTextEditView::GetFont() const { return fFont.Get(); }

void VStyledTextEditView::SetTextColor(const VColor& color) {
  fTextColor = color;
  Invalidate();
}

void VStyledTextEditView::SetBackColor(const VColor& color) {
  fBackColor = color;
  Invalidate();
}

void VStyledTextEditView::SetJustification(AlignStyle align) {
  fJustification = align;
  Invalidate();
}

void VStyledTextEditView::SetPlaceHolder(const VString& text) {
  fPlaceHolder = text;
  Invalidate();
}

void VStyledTextEditView::FinalizeInit() {
  fLayoutDirty = true;
  ScrollToSelection();
  Invalidate();
}

GReal VStyledTextEditView::GetLineHeight() const {
  VFontMetrics metrics(fFont.Get());
  return std::ceil(metrics.GetLineHeight());
}

const VTextEditLayout& VStyledTextEditView::Layout() const {
  VTextEditLayout::Settings settings;
  settings.font = fFont;
  settings.color = fTextColor;
  const bool wrap = GetProperty(kTextMultiLine) && GetProperty(kTextWordWrap);
  settings.maxWidth = wrap ? std::max<GReal>(GetBounds().GetWidth() - 2 * kMargin, 1) : 0;
  settings.align = wrap ? fJustification : AL_LEFT;
  settings.password = GetProperty(kTextPassword);
  settings.styled = GetProperty(kTextStyled);
  fLayout.SetSettings(settings);
  if (fLayoutDirty) {
    fLayout.SetText(fModel.GetText(), fModel.GetStyles());
    fLayoutDirty = false;
  }
  return fLayout;
}

const VTextEditLayout& VStyledTextEditView::GetTextLayout() const { return Layout(); }

void VStyledTextEditView::SetHostFocus(bool focused) {
  if (fHostFocus == focused) return;
  fHostFocus = focused;
  DoFocusChanged(focused);
}

VRect VStyledTextEditView::GetTextBounds() const {
  const VTextEditLayout& layout = Layout();
  return VRect(0, 0, layout.GetWidth(), layout.GetHeight());
}

// Where the layout's corner stands in the frame: the margin, the scroll, and the alignment of a
// line that does not wrap.
static VPoint TextOrigin(const VStyledTextEditView& view, const VRect& textBounds, AlignStyle align, bool wraps,
                         GReal scrollX, GReal scrollY) {
  GReal x = VStyledTextEditView::kMargin - scrollX;
  const GReal room = view.GetBounds().GetWidth() - 2 * VStyledTextEditView::kMargin - textBounds.GetWidth();
  if (!wraps && room > 0) {
    if (align == AL_CENTER) x += std::floor(room / 2);
    if (align == AL_RIGHT) x += room;
  }
  return VPoint(x, VStyledTextEditView::kMargin - scrollY);
}

sLONG VStyledTextEditView::GetCharOffsetFromPos(const VPoint& pos) const {
  const VRect box = GetTextBounds();
  const bool wraps = GetProperty(kTextMultiLine) && GetProperty(kTextWordWrap);
  const VPoint origin = TextOrigin(*this, box, fJustification, wraps, fScrollX, fScrollY);
  // Above the text: its start; below it: its end.
  if (pos.GetY() < origin.GetY()) return 0;
  if (pos.GetY() >= origin.GetY() + std::max(box.GetHeight(), GetLineHeight())) return fModel.GetLength();
  return Layout().GetCharIndexFromPos(VPoint(pos.GetX() - origin.GetX(), pos.GetY() - origin.GetY()));
}

VRect VStyledTextEditView::GetCaretRect() const {
  const bool wraps = GetProperty(kTextMultiLine) && GetProperty(kTextWordWrap);
  const VPoint origin = TextOrigin(*this, GetTextBounds(), fJustification, wraps, fScrollX, fScrollY);
  VRect r = Layout().GetCharBounds(fCaret);
  const GReal height = r.GetHeight() > 0 ? r.GetHeight() : GetLineHeight();
  // Whole pixels: a crisp caret.
  return VRect(std::floor(origin.GetX() + r.GetX()), std::floor(origin.GetY() + r.GetY()), 1, std::round(height));
}

VPoint VStyledTextEditView::GetPosFromCharOffset(sLONG pos, GReal* outLineHeight) const {
  const bool wraps = GetProperty(kTextMultiLine) && GetProperty(kTextWordWrap);
  const VPoint origin = TextOrigin(*this, GetTextBounds(), fJustification, wraps, fScrollX, fScrollY);
  const VRect r = Layout().GetCharBounds(std::clamp<sLONG>(pos, 0, fModel.GetLength()));
  if (outLineHeight) *outLineHeight = r.GetHeight() > 0 ? r.GetHeight() : GetLineHeight();
  return VPoint(origin.GetX() + r.GetX(), origin.GetY() + r.GetY());
}

void VStyledTextEditView::ScrollToSelection() {
  const VRect caret = GetCaretRect();
  const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
  GReal dx = 0, dy = 0;
  if (caret.GetX() < kMargin) dx = caret.GetX() - kMargin;
  else if (caret.GetRight() > w - kMargin) dx = caret.GetRight() - (w - kMargin);
  if (caret.GetY() < kMargin) dy = caret.GetY() - kMargin;
  else if (caret.GetBottom() > h - kMargin) dy = caret.GetBottom() - (h - kMargin);
  if (dx != 0 || dy != 0) Scroll(dx, dy);
}

void VStyledTextEditView::Scroll(GReal dx, GReal dy) {
  const VRect text = GetTextBounds();
  const GReal maxX = std::max<GReal>(text.GetWidth() + 1 - (GetBounds().GetWidth() - 2 * kMargin), 0);
  const GReal maxY = std::max<GReal>(text.GetHeight() - (GetBounds().GetHeight() - 2 * kMargin), 0);
  const GReal x = std::clamp<GReal>(std::round(fScrollX + dx), 0, maxX);
  const GReal y = std::clamp<GReal>(std::round(fScrollY + dy), 0, maxY);
  if (x == fScrollX && y == fScrollY) return;
  fScrollX = x;
  fScrollY = y;
  Invalidate();
}

void VStyledTextEditView::DoBoundsChanged(const VRect&) {
  Scroll(0, 0);
}

void VStyledTextEditView::DoFocusChanged(bool focused) {
  if (!focused) {
    fSelecting = false;
    fComposition = VString();
  }
  Invalidate();
}

// ---- Text

void VStyledTextEditView::SetText(const VString& text) {
  fModel.SetText(text);
  fLayoutDirty = true;
  fAnchor = fCaret = std::min(fCaret, fModel.GetLength());
  fAnchor = fCaret;
  TextChanged(false);
}

void VStyledTextEditView::SetStyledText(const VString& text, const std::vector<VTextStyle>& styles,
                                        const std::vector<VTextReference>& references) {
  fModel.SetText(text, styles, references);
  const uLONG display = fRefDisplay;
  fRefDisplay = kRefsShowValues;  // as stored
  if (display != kRefsShowValues) SetReferenceDisplay(display);
  fLayoutDirty = true;
  fAnchor = fCaret = std::min(fCaret, fModel.GetLength());
  TextChanged(false);
}

namespace {

bool ShowsSource(uLONG mask, sLONG kind) {
  const sLONG group = kind >= 4 ? 3 : std::clamp<sLONG>(kind, 0, 3);
  return ((mask >> (2 * group)) & 3) == 2;
}

// A reference shows its value while value is empty; otherwise its source, value kept aside.
void ShowReference(VTextEditModel& model, size_t index, bool source) {
  std::vector<VTextReference> refs = model.GetReferences();
  VTextReference ref = refs[index];
  if (source == !ref.value.IsEmpty()) return;
  if (source) {
    const VString value = model.GetText().GetSubString(ref.begin + 1, ref.end - ref.begin);
    model.SetReferenceText(index, ref.source.IsEmpty() ? VString(" ") : ref.source);
    refs = model.GetReferences();
    refs[index].value = value;
  } else {
    model.SetReferenceText(index, ref.value);
    refs = model.GetReferences();
    refs[index].value.Clear();
  }
  model.SetReferences(refs);
}

}  // namespace

void VStyledTextEditView::SetReferenceDisplay(uLONG mask) {
  if (mask == fRefDisplay) return;
  fRefDisplay = mask;
  if (fModel.GetReferences().empty()) return;
  for (size_t i = fModel.GetReferences().size(); i-- > 0;)
    ShowReference(fModel, i, ShowsSource(mask, fModel.GetReferences()[i].kind));
  // The steps of the history no longer match the text.
  fModel.ResetUndoRedo();
  fLayoutDirty = true;
  fAnchor = fCaret = std::min(fCaret, fModel.GetLength());
  TextChanged(false);
}

void VStyledTextEditView::GetContent(VString& outText, std::vector<VTextStyle>& outStyles,
                                     std::vector<VTextReference>& outRefs) const {
  if (fRefDisplay == kRefsShowValues) {
    outText = fModel.GetText();
    outStyles = fModel.GetStyles();
    outRefs = fModel.GetReferences();
    return;
  }
  VTextEditModel stored = fModel;
  for (size_t i = stored.GetReferences().size(); i-- > 0;) ShowReference(stored, i, false);
  outText = stored.GetText();
  outStyles = stored.GetStyles();
  outRefs = stored.GetReferences();
}

sLONG VStyledTextEditView::GetStoredPosition(sLONG pos) const {
  sLONG shift = 0;
  for (const VTextReference& ref : fModel.GetReferences()) {
    if (ref.value.IsEmpty()) continue;  // shows its value: the same length as stored
    if (pos <= ref.begin) break;
    if (pos < ref.end) return ref.begin + shift;
    shift += ref.value.GetLength() - (ref.end - ref.begin);
  }
  return pos + shift;
}

const VTextReference* VStyledTextEditView::GetReferenceAt(sLONG pos) const {
  for (const VTextReference& ref : fModel.GetReferences())
    if (ref.begin <= pos && pos < ref.end) return &ref;
  return nullptr;
}

void VStyledTextEditView::GetSelection(sLONG& start, sLONG& end) const {
  start = std::min(fAnchor, fCaret);
  end = std::max(fAnchor, fCaret);
}

void VStyledTextEditView::Select(sLONG start, sLONG end) {
  const sLONG length = fModel.GetLength();
  if (end < 0 || end > length) end = length;
  start = std::clamp<sLONG>(start, 0, length);
  SetSelectionInternal(start, std::max(start, end), true);
}

void VStyledTextEditView::SetSelectionInternal(sLONG anchor, sLONG caret, bool reveal) {
  if (fFilter && !fFilter->HasNoFilter()) {
    sLONG s = std::min(anchor, caret), e = std::max(anchor, caret);
    fFilter->AdjustSelection(s, e, caret >= anchor ? eTextEditForward : eTextEditBackward);
    anchor = caret >= anchor ? s : e;
    caret = caret >= anchor ? e : s;
  }
  if (anchor != fAnchor || caret != fCaret) {
    fAnchor = anchor;
    fCaret = caret;
    Invalidate();
  }
  if (reveal) ScrollToSelection();
}

void VStyledTextEditView::TextChanged(bool byUser) {
  Scroll(0, 0);  // the text may be shorter now
  ScrollToSelection();
  Invalidate();
  if (byUser && fOnChange) fOnChange();
}

bool VStyledTextEditView::ReplaceSelection(const VString& input, bool typing) {
  if (!Editable()) return false;
  sLONG start, end;
  GetSelection(start, end);
  VString text = input;
  if (!GetProperty(kTextMultiLine)) {
    // One line: line breaks become spaces.
    VString flat;
    for (sLONG i = 0; i < text.GetLength(); ++i) flat.AppendUniChar(IsLineBreak(text[i]) ? UniChar(' ') : text[i]);
    text = flat;
  }
  if (fFilter && !fFilter->HasNoFilter()) {
    // The filter decides the whole text and the selection after the edit.
    VString whole = fModel.GetText();
    sLONG s = start, e = end;
    fFilter->FilterEdit(whole, s, e, text, text.IsEmpty() ? eTextEditBackward : eTextEditForward);
    if (fLimit > 0 && whole.GetLength() > fLimit) return false;
    if (whole.EqualToStringRaw(fModel.GetText())) {
      // Refused by the filter: the text stays, and is not changed.
      SetSelectionInternal(s, e, true);
      return false;
    }
    const sLONG before = fModel.GetLength();
    fModel.Replace(0, fModel.GetLength(), whole, false);
    if (!fLayoutDirty) fLayout.TextReplaced(fModel.GetText(), fModel.GetStyles(), 0, before, whole.GetLength());
    fAnchor = s;
    fCaret = e;
    TextChanged(true);
    return true;
  }
  if (fLimit > 0) {
    const sLONG room = fLimit - (fModel.GetLength() - (end - start));
    if (room <= 0 && !text.IsEmpty()) return false;
    // Cut where a character ends as the user sees it: never half a pair or an accent alone.
    if (text.GetLength() > room) text.Truncate(VTextLayout::FitToCursorPosition(text, std::max<sLONG>(room, 0)));
  }
  if (text.IsEmpty() && start == end) return false;
  const sLONG after = fModel.Replace(start, end, text, typing);
  if (!fLayoutDirty) fLayout.TextReplaced(fModel.GetText(), fModel.GetStyles(), start, end - start, text.GetLength());
  fAnchor = fCaret = after;
  TextChanged(true);
  return true;
}

bool VStyledTextEditView::InsertText(const VString& text) { return ReplaceSelection(text, false); }

bool VStyledTextEditView::InsertStyledText(const VString& text, const std::vector<VTextStyle>& runs) {
  sLONG start, end;
  GetSelection(start, end);
  fModel.BreakTyping();
  if (!ReplaceSelection(text, false)) return false;
  if (!GetProperty(kTextStyled)) return true;
  // What the limit or the filter let in is what gets the styles.
  const sLONG inserted = fCaret - start;
  for (VTextStyle run : runs) {
    const sLONG b = std::min(run.GetBegin(), inserted), e = std::min(run.GetEnd(), inserted);
    if (e <= b) continue;
    run.SetRange(start + b, start + e);
    fModel.ApplyStyle(run);
    if (!fLayoutDirty) fLayout.StylesChanged(fModel.GetStyles(), start + b, start + e);
  }
  TextChanged(false);
  return true;
}

void VStyledTextEditView::ApplyStyle(const VTextStyle& style) {
  if (!GetProperty(kTextStyled)) return;
  fModel.ApplyStyle(style);
  if (!fLayoutDirty) fLayout.StylesChanged(fModel.GetStyles(), style.GetBegin(), style.GetEnd());
  TextChanged(false);
}

// ---- Edit commands

bool VStyledTextEditView::Copy() {
  sLONG start, end;
  GetSelection(start, end);
  // A password is not given away.
  if (start == end || GetProperty(kTextPassword)) return false;
  // A copy takes the clipboard's place: no kind of an older copy stays beside it.
  VScrap* scrap = VScrap::GetPublicScrap();
  scrap->Clear();
  return scrap->PutText(fModel.GetText().GetSubString(start + 1, end - start));
}

bool VStyledTextEditView::Cut() {
  if (!Editable() || !Copy()) return false;
  fModel.BreakTyping();
  return ReplaceSelection(VString(), false);
}

bool VStyledTextEditView::Paste() {
  VString text;
  if (!Editable() || !VScrap::GetPublicScrap()->GetText(text)) return false;
  fModel.BreakTyping();
  return ReplaceSelection(text, false);
}

bool VStyledTextEditView::Clear() {
  sLONG start, end;
  GetSelection(start, end);
  if (start == end) return false;
  fModel.BreakTyping();
  return ReplaceSelection(VString(), false);
}

bool VStyledTextEditView::SelectAll() {
  SetSelectionInternal(0, fModel.GetLength(), true);
  return true;
}

bool VStyledTextEditView::Undo() {
  sLONG s, e;
  if (!Editable() || !fModel.Undo(s, e)) return false;
  fLayoutDirty = true;
  fAnchor = s;
  fCaret = e;
  TextChanged(true);
  return true;
}

bool VStyledTextEditView::Redo() {
  sLONG s, e;
  if (!Editable() || !fModel.Redo(s, e)) return false;
  fLayoutDirty = true;
  fAnchor = s;
  fCaret = e;
  TextChanged(true);
  return true;
}

// ---- Keys

sLONG VStyledTextEditView::MoveCaret(sLONG from, uLONG key, bool byWord) const {
  const VString& text = fModel.GetText();
  const sLONG length = text.GetLength();
  switch (key) {
    case kKeyLeft:
      if (byWord) {
        sLONG s, e;
        while (from > 0 && !std::iswalnum(wint_t(text[from - 1]))) --from;
        fModel.GetWordAt(from, s, e);
        return s;
      }
      // One character as the user sees it, on screen: right to left text goes the other way.
      return std::clamp<sLONG>(Layout().MoveCursorVisually(from, false), 0, length);
    case kKeyRight:
      if (byWord) {
        sLONG s, e;
        while (from < length && !std::iswalnum(wint_t(text[from]))) ++from;
        fModel.GetWordAt(from, s, e);
        return e;
      }
      return std::clamp<sLONG>(Layout().MoveCursorVisually(from, true), 0, length);
    case kKeyUp:
    case kKeyDown:
    case kKeyPageUp:
    case kKeyPageDown: {
      const VRect caret = GetCaretRect();
      const GReal lines = key == kKeyUp || key == kKeyDown
                              ? 1
                              : std::max<GReal>(std::floor((GetBounds().GetHeight() - 2 * kMargin) / GetLineHeight()) - 1, 1);
      const GReal step = lines * GetLineHeight() * (key == kKeyUp || key == kKeyPageUp ? -1 : 1);
      return GetCharOffsetFromPos(VPoint(caret.GetX(), caret.GetY() + caret.GetHeight() / 2 + step));
    }
    case kKeyHome:
    case kKeyEnd: {
      if (byWord || !GetProperty(kTextMultiLine)) return key == kKeyHome ? 0 : length;
      // The laid-out line of the caret.
      const auto [b, e] = Layout().GetLineRangeAt(from);
      return key == kKeyHome ? b : e;
    }
    default:
      return from;
  }
}

bool VStyledTextEditView::DoKeyDown(VKeyEvent* event) {
  if (!event->IsKeyDown()) return false;
  // Typed characters are what a composition became.
  if (!event->GetText().IsEmpty() && !fComposition.IsEmpty()) fComposition = VString();
  const uLONG key = event->GetKeyCode();
  const bool shift = event->IsShiftKeyDown();
  const bool command = event->IsControlKeyDown() || (event->GetModifiers() & kWSModMeta);
  if (command) {
    switch (key) {
      case kKeyA + ('A' - 'A'): return SelectAll();
      case kKeyA + ('C' - 'A'): Copy(); return true;
      case kKeyA + ('X' - 'A'): Cut(); return true;
      case kKeyA + ('V' - 'A'): Paste(); return true;
      case kKeyA + ('Z' - 'A'): shift ? Redo() : Undo(); return true;
      case kKeyA + ('Y' - 'A'): Redo(); return true;
      default: break;
    }
  }
  switch (key) {
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyHome:
    case kKeyEnd: {
      if (!GetProperty(kTextMultiLine) && (key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown))
        return false;  // left to the form (the next object)
      fModel.BreakTyping();
      sLONG start, end;
      GetSelection(start, end);
      sLONG to;
      if (!shift && start != end && (key == kKeyLeft || key == kKeyRight))
        to = key == kKeyLeft ? start : end;  // a selection collapses to its side
      else
        to = MoveCaret(fCaret, key, command);
      SetSelectionInternal(shift ? fAnchor : to, to, true);
      return true;
    }
    case kKeyBackspace:
    case kKeyDelete: {
      if (!Editable()) return false;
      sLONG start, end;
      GetSelection(start, end);
      if (start == end) {
        // The character (or word, with control) before or after the caret, in the text's order.
        const sLONG other = command ? MoveCaret(fCaret, key == kKeyBackspace ? kKeyLeft : kKeyRight, true)
                                    : Layout().GetNextCursorPosition(fCaret, key == kKeyDelete);
        fAnchor = other;
        if (other == fCaret) return true;
      }
      fModel.BreakTyping();
      ReplaceSelection(VString(), false);
      return true;
    }
    case kKeyReturn:
    case kKeyEnter:
      if (!GetProperty(kTextMultiLine) || !Editable()) return false;
      ReplaceSelection(VString("\r"), true);
      return true;
    case kKeyTab:
    case kKeyEscape:
      return false;
    default:
      break;
  }
  if (command || (event->IsAlternateKeyDown() && event->GetText().IsEmpty())) return false;
  if (event->GetText().IsEmpty() || !Editable()) return false;
  ReplaceSelection(event->GetText(), true);
  return true;
}

// ---- Mouse

bool VStyledTextEditView::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  if (!GetProperty(kTextSelectable) && !Editable()) return false;
  if (!HasTextFocus()) TakeFocus();
  if (event->GetButton() == VMouseEvent::kRightButton && fSpellCheck) return ShowSpellingMenu(pos, event);
  if (event->GetButton() != VMouseEvent::kMainButton) return false;
  fModel.BreakTyping();
  const sLONG at = GetCharOffsetFromPos(pos);
  fSelectUnit = std::clamp<sLONG>(event->GetClickCount(), 1, 3);
  sLONG start, end;
  GetSelection(start, end);
  // A press in the selection may be the start of a drag of its text: decided by the moves.
  if (fSelectUnit == 1 && !event->IsShiftKeyDown() && start < end && at >= start && at <= end && Editable() &&
      !GetProperty(kTextPassword)) {
    fDragPending = true;
    fDragFrom = pos;
    fDropOffset = -1;
    return true;
  }
  if (fSelectUnit == 1) {
    fUnitStart = fUnitEnd = at;
    SetSelectionInternal(event->IsShiftKeyDown() ? fAnchor : at, at, true);
  } else {
    if (fSelectUnit == 2)
      fModel.GetWordAt(at, fUnitStart, fUnitEnd);
    else
      fModel.GetParagraphAt(at, fUnitStart, fUnitEnd);
    SetSelectionInternal(fUnitStart, fUnitEnd, true);
  }
  fSelecting = true;
  return true;
}

bool VStyledTextEditView::DoMouseMoved(const VPoint& pos, VMouseEvent*) {
  if (fDragPending) {
    // Past a few pixels the press becomes a drag; the place it would drop at follows the mouse.
    if (fDropOffset < 0 && std::abs(pos.GetX() - fDragFrom.GetX()) + std::abs(pos.GetY() - fDragFrom.GetY()) < 4)
      return true;
    fDropOffset = GetCharOffsetFromPos(pos);
    Invalidate();
    return true;
  }
  if (!fSelecting) return false;
  const sLONG at = GetCharOffsetFromPos(pos);
  // Past the frame's edges the text scrolls toward the mouse.
  GReal dx = 0, dy = 0;
  if (pos.GetX() < 0) dx = pos.GetX();
  if (pos.GetX() > GetBounds().GetWidth()) dx = pos.GetX() - GetBounds().GetWidth();
  if (pos.GetY() < 0) dy = pos.GetY();
  if (pos.GetY() > GetBounds().GetHeight()) dy = pos.GetY() - GetBounds().GetHeight();
  if (dx != 0 || dy != 0) Scroll(dx, dy);
  if (fSelectUnit == 1) {
    SetSelectionInternal(fAnchor, at, false);
    return true;
  }
  sLONG s, e;
  if (fSelectUnit == 2)
    fModel.GetWordAt(at, s, e);
  else
    fModel.GetParagraphAt(at, s, e);
  // Whole words (paragraphs) from the first one to the one under the mouse.
  if (at < fUnitStart)
    SetSelectionInternal(fUnitEnd, s, false);
  else
    SetSelectionInternal(fUnitStart, std::max(e, fUnitEnd), false);
  return true;
}

bool VStyledTextEditView::DoMouseUp(const VPoint& pos, VMouseEvent* event) {
  if (fDragPending) {
    DoMouseMoved(pos, event);
    fDragPending = false;
    const sLONG drop = fDropOffset;
    fDropOffset = -1;
    if (drop < 0) {
      // No drag after all: a click, which places the caret.
      const sLONG at = GetCharOffsetFromPos(pos);
      SetSelectionInternal(at, at, true);
      return true;
    }
    DropSelection(drop, event && event->IsControlKeyDown());
    return true;
  }
  if (!fSelecting) return false;
  DoMouseMoved(pos, event);
  fSelecting = false;
  // A click on a link follows it: in a text that is only read, or with Control where it is typed.
  sLONG start, end;
  GetSelection(start, end);
  if (start == end && fSelectUnit == 1 && event && (!Editable() || event->IsControlKeyDown())) {
    const VTextReference* ref = GetReferenceAt(GetCharOffsetFromPos(pos));
    if (!ref && start > 0) ref = GetReferenceAt(start - 1);
    if (ref && VDocSpanTextRef::GetDelegate()) VDocSpanTextRef::GetDelegate()->IDSTR_OnClick(ref->kind, ref->source);
  }
  return true;
}

void VStyledTextEditView::CancelSelectionDrag() {
  fDragPending = false;
  fDropOffset = -1;
  Invalidate();
}

bool VStyledTextEditView::DropSelection(sLONG offset, bool copy) {
  sLONG start, end;
  GetSelection(start, end);
  // Dropped on itself: nothing moves.
  if (start == end || (offset >= start && offset <= end) || !Editable()) return false;
  const VString moved = fModel.GetText().GetSubString(start + 1, end - start);
  std::vector<VTextStyle> runs;
  for (VTextStyle run : fModel.GetStyles()) {
    const sLONG b = std::max(run.GetBegin(), start), e = std::min(run.GetEnd(), end);
    if (e <= b) continue;
    run.SetRange(b - start, e - start);
    runs.push_back(run);
  }
  fModel.BreakTyping();
  sLONG at = offset;
  if (!copy) {
    fModel.Replace(start, end, VString());
    if (!fLayoutDirty) fLayout.TextReplaced(fModel.GetText(), fModel.GetStyles(), start, end - start, 0);
    if (at > end) at -= end - start;
  }
  fModel.Replace(at, at, moved);
  // The text keeps its own styles where it lands.
  for (VTextStyle run : runs) {
    run.SetRange(run.GetBegin() + at, run.GetEnd() + at);
    fModel.ApplyStyle(run);
  }
  fLayoutDirty = true;
  fAnchor = at;
  fCaret = at + moved.GetLength();
  TextChanged(true);
  return true;
}

bool VStyledTextEditView::DoMouseWheel(VMouseEvent* event) {
  GReal across = event->GetWheelDeltaX(), down = event->GetWheelDeltaY();
  if (across == 0 && event->IsShiftKeyDown()) std::swap(across, down);
  const bool vertical = GetProperty(kTextMultiLine) && down != 0;
  const bool horizontal = across != 0 && !(GetProperty(kTextMultiLine) && GetProperty(kTextWordWrap));
  if (!vertical && !horizontal) return false;
  const VPoint before(fScrollX, fScrollY);
  Scroll(horizontal ? across * 3 * GetLineHeight() : 0, vertical ? down * 3 * GetLineHeight() : 0);
  // A text at its end lets the wheel go on to what holds it.
  return VPoint(fScrollX, fScrollY) != before;
}

// ---- Drawing

void VStyledTextEditView::DoDraw(VGraphicContext* gc, const VRect&) {
  const GReal w = GetBounds().GetWidth(), h = GetBounds().GetHeight();
  if (!GetProperty(kTextTransparent)) {
    gc->SetFillColor(fBackColor);
    gc->FillRect(VRect(0, 0, w, h));
  }
  const VTextEditLayout& layout = Layout();
  const bool wraps = GetProperty(kTextMultiLine) && GetProperty(kTextWordWrap);
  const VRect textBounds = GetTextBounds();
  const VPoint origin = TextOrigin(*this, textBounds, fJustification, wraps, fScrollX, fScrollY);
  // Only the paragraphs in view are drawn (and laid out again when they changed).
  const GReal top = -origin.GetY(), bottom = h - origin.GetY();
  gc->SaveContext();
  gc->ClipRect(VRect(0, 0, w, h));
  sLONG start, end;
  GetSelection(start, end);
  std::vector<std::pair<sLONG, sLONG>> lines;
  if ((start != end && (HasTextFocus() || GetProperty(kTextSelectable))) || fSpellCheck)
    layout.GetVisibleLines(top, bottom, lines);
  if (start != end && (HasTextFocus() || GetProperty(kTextSelectable))) {
    // The selection, line by line of the layout.
    gc->SetFillColor(HasTextFocus() ? VColor(179, 215, 255) : VColor(220, 220, 220));
    for (size_t i = 0; i < lines.size(); ++i) {
      const sLONG b = std::max(start, lines[i].first), e = std::min(end, lines[i].second);
      const bool breakSelected = end > lines[i].second && start <= lines[i].second && i + 1 < lines.size();
      if (b > e || (b == e && !breakSelected)) continue;
      const VRect from = layout.GetCharBounds(b), to = layout.GetCharBounds(e);
      const GReal left = std::min(from.GetX(), to.GetX());
      const GReal right = breakSelected ? std::max(from.GetX(), to.GetX()) + 4 : std::max(from.GetX(), to.GetX());
      gc->FillRect(VRect(origin.GetX() + left, origin.GetY() + from.GetY(), right - left, from.GetHeight()));
    }
  }
  if (fSpellCheck) {
    // Misspelled words: a red dotted line under each of their lines.
    gc->SetFillColor(VColor(230, 0, 0));
    for (const SpellCheckResult& word : GetMisspelledWords()) {
      for (const auto& [lineStart, lineEnd] : lines) {
        const sLONG b = std::max(word.start, lineStart), e = std::min(word.start + word.length, lineEnd);
        if (b >= e) continue;
        const VRect from = layout.GetCharBounds(b), to = layout.GetCharBounds(e);
        const GReal y = origin.GetY() + from.GetY() + from.GetHeight() - 2;
        for (GReal x = origin.GetX() + from.GetX(); x < origin.GetX() + to.GetX(); x += 3)
          gc->FillRect(VRect(x, y, std::min<GReal>(2, origin.GetX() + to.GetX() - x), 2));
      }
    }
  }
  if (fModel.GetLength() == 0 && !fPlaceHolder.IsEmpty() && !HasTextFocus()) {
    gc->SetFont(fFont.Get());
    gc->SetTextColor(VColor(150, 150, 150));
    gc->DrawTextBox(fPlaceHolder, AL_LEFT, AL_TOP, VRect(origin.GetX(), origin.GetY(), w, h));
  } else {
    layout.Draw(gc, origin, top, bottom);
  }
  if (HasTextFocus() && Editable() && !fComposition.IsEmpty()) {
    // The text being composed covers the place at the caret, on a light ground, underlined, with
    // its own caret.
    VRefPtr<VTextLayout> composed = VRefPtr<VTextLayout>::Adopt(new VTextLayout());
    composed->SetText(fComposition);
    composed->SetDefaultFont(fFont.Get());
    composed->SetDefaultTextColor(fTextColor);
    VRect size;
    composed->GetLayoutBounds(size);
    const VRect caret = GetCaretRect();
    const VRect box(caret.GetX(), caret.GetY(), std::ceil(size.GetWidth()) + 1, caret.GetHeight());
    gc->SetFillColor(VColor(255, 255, 225));
    gc->FillRect(box);
    gc->DrawTextLayout(composed.Get(), VPoint(box.GetX(), box.GetY()));
    gc->SetFillColor(fTextColor);
    gc->FillRect(VRect(box.GetX(), box.GetBottom() - 1, box.GetWidth(), 1));
    const VRect at = composed->GetCharBounds(std::clamp<sLONG>(fCompositionCaret, 0, fComposition.GetLength()));
    gc->FillRect(VRect(std::floor(box.GetX() + at.GetX()), box.GetY(), 1, box.GetHeight()));
  } else if (HasTextFocus() && Editable()) {
    gc->SetFillColor(fTextColor);
    gc->FillRect(GetCaretRect());
  }
  if (fDragPending && fDropOffset >= 0) {
    // Where a dragged text would land.
    GReal lineHeight = 0;
    const VPoint at = GetPosFromCharOffset(fDropOffset, &lineHeight);
    gc->SetFillColor(VColor(40, 100, 200));
    gc->FillRect(VRect(std::floor(at.GetX()), std::floor(at.GetY()), 2, std::round(lineHeight)));
  }
  gc->RestoreContext();
}

bool VStyledTextEditView::DoComposition(const VString& text, sLONG caret) {
  if (!Editable()) return false;
  fComposition = text;
  fCompositionCaret = caret;
  Invalidate();
  return true;
}

void VStyledTextEditView::EnableContinuousSpellCheck(bool on) {
  if (fSpellCheck == on) return;
  fSpellCheck = on;
  fSpellStamp = ~uLONG(0);
  if (VSpellChecker* checker = VSpellChecker::Get()) {
    if (on)
      checker->SetDelegate(this);
    else if (checker->GetDelegate() == this)
      checker->SetDelegate(nullptr);
  }
  Invalidate();
}

void VStyledTextEditView::DoSpellingChanged() {
  fSpellStamp = ~uLONG(0);
  Invalidate();
}

const std::vector<SpellCheckResult>& VStyledTextEditView::GetMisspelledWords() const {
  if (!fSpellCheck) {
    fMisspelled.clear();
  } else if (fSpellStamp != fModel.GetChangeStamp()) {
    fMisspelled.clear();
    // A password is nobody's spelling.
    if (VSpellChecker* checker = VSpellChecker::Get(); checker && !GetProperty(kTextPassword))
      checker->CheckText(fModel.GetText(), fMisspelled);
    fSpellStamp = fModel.GetChangeStamp();
  }
  return fMisspelled;
}

void VStyledTextEditView::GetSpellCheckContextMenuItems(sLONG pos, std::vector<VSpellMenuItem>& out, sLONG firstValue,
                                                        bool& outHasSuggestions) {
  out.clear();
  outHasSuggestions = false;
  fSpellGuesses.clear();
  fSpellWord = VString();
  fSpellFirstValue = firstValue;
  VSpellChecker* checker = VSpellChecker::Get();
  if (!checker) return;
  const SpellCheckResult* hit = nullptr;
  for (const SpellCheckResult& word : GetMisspelledWords())
    if (pos >= word.start && pos <= word.start + word.length) hit = &word;
  if (!hit) return;
  fSpellWordStart = hit->start;
  fSpellWordLength = hit->length;
  fModel.GetText().GetSubString(hit->start + 1, hit->length, fSpellWord);
  checker->GetGuessesForWord(fSpellWord, fSpellGuesses);
  sLONG value = firstValue;
  for (const VString& guess : fSpellGuesses) {
    VSpellMenuItem item;
    item.text = guess;
    item.id = value++;
    out.push_back(item);
  }
  if (fSpellGuesses.empty()) {
    VSpellMenuItem none;
    none.text = VString("No Guesses Found");
    none.id = value++;
    none.enabled = false;
    out.push_back(none);
  }
  VSpellMenuItem separator;
  separator.separator = true;
  separator.id = -1;
  out.push_back(separator);
  VSpellMenuItem ignore, learn;
  ignore.text = VString("Ignore Spelling");
  ignore.id = firstValue + sLONG(fSpellGuesses.size()) + (fSpellGuesses.empty() ? 1 : 0);
  learn.text = VString("Learn Spelling");
  learn.id = ignore.id + 1;
  out.push_back(ignore);
  out.push_back(learn);
  outHasSuggestions = !fSpellGuesses.empty();
}

bool VStyledTextEditView::OnSpellCheckContextMenuSelectItem(sLONG value) {
  VSpellChecker* checker = VSpellChecker::Get();
  if (!checker || fSpellWord.IsEmpty()) return false;
  const sLONG index = value - fSpellFirstValue;
  const sLONG ignoreValue = fSpellFirstValue + sLONG(fSpellGuesses.size()) + (fSpellGuesses.empty() ? 1 : 0);
  bool done = true;
  if (index >= 0 && index < sLONG(fSpellGuesses.size())) {
    // The guess takes the word's place as the user's own edit (undone as one).
    fModel.BreakTyping();
    SetSelectionInternal(fSpellWordStart, fSpellWordStart + fSpellWordLength, false);
    done = ReplaceSelection(fSpellGuesses[size_t(index)], false);
  } else if (value == ignoreValue) {
    checker->IgnoreAlwaysWord(fSpellWord);
  } else if (value == ignoreValue + 1) {
    checker->LearnWord(fSpellWord);
  } else {
    done = false;
  }
  fSpellStamp = ~uLONG(0);
  fSpellWord = VString();
  fSpellGuesses.clear();
  Invalidate();
  return done;
}

bool VStyledTextEditView::ShowSpellingMenu(const VPoint& pos, VMouseEvent* event) {
  const sLONG at = GetCharOffsetFromPos(pos);
  std::vector<VSpellMenuItem> items;
  bool suggestions = false;
  GetSpellCheckContextMenuItems(at, items, kSpellMenuFirstValue, suggestions);
  if (items.empty()) return false;
  VRefPtr<VMenu> menu = VRefPtr<VMenu>::Adopt(new VMenu());
  for (const VSpellMenuItem& item : items) {
    if (item.separator) {
      menu->AppendSeparator();
      continue;
    }
    VMenuItem* added = menu->AppendItem(item.text, VString(std::to_string(item.id).c_str()));
    added->SetEnabled(item.enabled);
  }
  VRefPtr<VContextualMenu> popup = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menu.Get()));
  VWindow window = GetWindow();
  if (window.IsNull() || !popup->ShowAtEvent(window, event)) return true;
  const std::string chosen = popup->GetChosenCommandID().ToUTF8();
  if (!chosen.empty()) OnSpellCheckContextMenuSelectItem(sLONG(std::stol(chosen)));
  return true;
}

}  // namespace nexa
