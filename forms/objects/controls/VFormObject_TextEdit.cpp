#include "forms/objects/controls/VFormObject_TextEdit.h"

#include <algorithm>
#include <cmath>

#include "forms/VEntryFilterMask.h"
#include "forms/VFormContext.h"
#include "forms/VQzTextFilterDelegate.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VFontPanel.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "platform/winsys/WindowServerKeys.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VRect;
using nexa::VString;
using nexa::VStyledTextEditView;

namespace {

bool IsPasswordFont(const VIObj& obj) { return obj.fontName.EqualToStringRaw(VString("%password")); }

}  // namespace

VFormObject_TextEdit::VFormObject_TextEdit(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject_Control(context, record, page, source), fTextMenu(new VFormObjectTextEdit_ContextMenu(this)) {}

class VFormObject_TextEdit::FontPanelClient final : public nexa::IFontPanelDelegate {
 public:
  explicit FontPanelClient(VFormObject_TextEdit& object) : fObject(object) {}
  void DoFontPanelFontChanged(nexa::VFont* font, const nexa::VColor& color) override { fObject.ApplyPanelFont(font, color); }

 private:
  VFormObject_TextEdit& fObject;
};

VFormObject_TextEdit::~VFormObject_TextEdit() {
  AttachFontPanel(false);
  if (fView) fView->SetFilterDelegate(nullptr);
  delete fFilter;
}

nexa::IFontPanelDelegate* VFormObject_TextEdit::GetFontPanelClient() const { return fPanelClient.get(); }

void VFormObject_TextEdit::AttachFontPanel(bool attach) {
  nexa::VFontPanel* panel = nexa::VFontPanel::Get();
  const bool ours = fPanelClient && panel->GetDelegate() == fPanelClient.get();
  if (!attach) {
    if (ours) panel->SetDelegate(nullptr);
    return;
  }
  if (!fEditing || !fView || IsReadOnly() || !IsEntryAllowed()) return;
  if (!fPanelClient) fPanelClient = std::make_unique<FontPanelClient>(*this);
  panel->SetDelegate(fPanelClient.get());
  // The panel shows the font at the selection.
  VString name = fView->GetFont() ? fView->GetFont()->GetName() : VString("Arial");
  nexa::GReal size = fView->GetFont() ? fView->GetFont()->GetSize() : 12;
  uLONG face = fView->GetFont() ? fView->GetFont()->GetFace() : 0;
  sLONG start = 0, end = 0;
  fView->GetSelection(start, end);
  for (const nexa::VTextStyle& run : fView->GetStyles()) {
    if (!IsStyledText() || run.GetBegin() > start || start >= std::max(run.GetEnd(), start + 1)) continue;
    if (run.HasFontName()) name = run.GetFontName();
    if (run.GetFontSize() > 0) size = run.GetFontSize();
    if (run.GetBold() != nexa::VTextStyle::kUnset)
      face = run.GetBold() == nexa::VTextStyle::kOn ? face | nexa::KFS_BOLD : face & ~uLONG(nexa::KFS_BOLD);
    if (run.GetItalic() != nexa::VTextStyle::kUnset)
      face = run.GetItalic() == nexa::VTextStyle::kOn ? face | nexa::KFS_ITALIC : face & ~uLONG(nexa::KFS_ITALIC);
  }
  nexa::VRefPtr<nexa::VFont> font = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(name, face, size));
  panel->SetFont(font.Get());
}

void VFormObject_TextEdit::ShowFontPanel(bool wholeObject) {
  fPanelWholeObject = wholeObject;
  AttachFontPanel(true);
  if (fPanelClient && nexa::VFontPanel::Get()->GetDelegate() == fPanelClient.get()) nexa::VFontPanel::Get()->Show();
}

bool VFormObject_TextEdit::RunColorPanel(bool foreground, bool wholeObject) {
  if (!fEditing || !fView || IsReadOnly() || !IsEntryAllowed()) return false;
  nexa::VColorPanel* panel = nexa::VColorPanel::Get();
  if (!panel->ShouldRunAsModal()) return false;
  // It starts from opaque black.
  panel->SetForeColor(nexa::VColor(0, 0, 0));
  if (!panel->RunModal()) return false;
  const nexa::VColor color = panel->GetForeColor();
  const uLONG stamp = fView->GetChangeStamp();
  if (IsStyledText()) {
    sLONG start = 0, end = 0;
    fView->GetSelection(start, end);
    if (wholeObject) {
      start = 0;
      end = fView->GetText().GetLength();
    }
    nexa::VTextStyle style(start, end);
    foreground ? style.SetColor(color) : style.SetBackColor(color);
    fView->ApplyStyle(style);
  } else {
    foreground ? fView->SetTextColor(color) : fView->SetBackColor(color);
  }
  if (fView->GetChangeStamp() != stamp) SetModified(true);
  TextChangedByCommand();
  return true;
}

void VFormObject_TextEdit::ApplyPanelFont(nexa::VFont* font, const nexa::VColor& color) {
  if (!font || !fEditing || !fView || IsReadOnly() || !IsEntryAllowed()) return;
  const uLONG stamp = fView->GetChangeStamp();
  if (IsStyledText()) {
    // A styled area: the selection (or all of it) takes the font and the colour.
    sLONG start = 0, end = 0;
    fView->GetSelection(start, end);
    if (fPanelWholeObject) {
      start = 0;
      end = fView->GetText().GetLength();
    }
    nexa::VTextStyle style(start, end);
    style.SetFontName(font->GetName());
    style.SetFontSize(font->GetSize());
    style.SetBold(font->IsBold());
    style.SetItalic(font->IsItalic());
    style.SetColor(color);
    fView->ApplyStyle(style);
  } else if (VLayoutObjectFontSpec* spec = GetFontSpec()) {
    // A plain area: the font of the whole object, its own from now on.
    spec->automatic = false;
    spec->styleSheet = -1;
    spec->fontName = font->GetName();
    spec->fontNumber = GetLegacyFontNumber(spec->fontName);
    spec->size = nexa::sWORD(std::lround(font->GetSize()));
    spec->lineHeight = 0;
    spec->style = nexa::uWORD((font->IsBold() ? 1 : 0) | (font->IsItalic() ? 2 : 0) | (font->IsUnderline() ? 4 : 0));
    fView->SetFont(font);
  }
  nexa::VFont::AddLastUsedFontName(font->GetName());
  // The styled text changed is an edit; the plain area's font is not, but its methods hear of both.
  if (fView->GetChangeStamp() != stamp) SetModified(true);
  TextChangedByCommand();
}

bool VFormObject_TextEdit::IsEntryAllowed(sLONG mode) const {
  VActiveObjectRecord* r = GetActiveRecord();
  if (r && r->entryAttributes) return VFormObject_Control::IsEntryAllowed(mode);
  // Kind 1 is the area shown only; combo boxes type too.
  return GetControlKind() != 1;
}

// --- the view ----------------------------------------------------------------------------------

uLONG VFormObject_TextEdit::ViewProperties() const {
  VIObj obj;
  FillDrawingState(obj);
  uLONG bits = nexa::kTextVisible | nexa::kTextTransparent | nexa::kTextSelectable | 0x10000 | 0x2000000;
  if (IsEntryAllowed() && !IsReadOnly()) bits |= nexa::kTextEntryAllowed;
  if (IsReadOnly() || !IsEntryAllowed()) bits |= nexa::kTextReadOnly;
  if (IsPasswordFont(obj)) bits |= nexa::kTextPassword;
  bits |= IsStyledText() ? nexa::kTextStyled : nexa::kTextPlain;
  if (!IsOneLine(obj))
    bits |= nexa::kTextMultiLine | nexa::kTextVerticalScrolling | 0x80 | nexa::kTextWordWrap;
  else
    bits |= nexa::kTextHorizontalScrolling;
  return bits;
}

bool VFormObject_TextEdit::IsOneLine(const VIObj& obj) const {
  VRect bounds;
  GetWindowBounds(bounds);
  nexa::VRefPtr<nexa::VFont> font = nexa::VRefPtr<nexa::VFont>::Adopt(
      IsPasswordFont(obj) ? nexa::VFont::RetainStdFont(2) : GCVI_Handler::RetainObjectFont(obj, 0));
  const nexa::GReal lineHeight = font ? nexa::VFontMetrics(font.Get()).GetLineHeight() : 14;
  return bounds.GetHeight() < 1.5 * lineHeight;
}

void VFormObject_TextEdit::PlaceView() const {
  if (!fView) return;
  VRect bounds;
  GetWindowBounds(bounds);
  // One pixel inside the frame the control draws around it.
  bounds.Inset(1, 1);
  if (bounds != fView->GetBounds()) fView->SetBounds(bounds);
}

VStyledTextEditView* VFormObject_TextEdit::EnsureView() const {
  if (fView) {
    PlaceView();
    return fView.Get();
  }
  VRect bounds;
  GetWindowBounds(bounds);
  bounds.Inset(1, 1);
  fView = nexa::VRefPtr<VStyledTextEditView>::Adopt(new VStyledTextEditView(nullptr, ViewProperties(), bounds));
  VIObj obj;
  FillDrawingState(obj);
  const uLONG face = (obj.fontStyle & 1 ? uLONG(nexa::KFS_BOLD) : 0u) | (obj.fontStyle & 2 ? uLONG(nexa::KFS_ITALIC) : 0u) |
                     (obj.fontStyle & 4 ? uLONG(nexa::KFS_UNDERLINE) : 0u);
  nexa::VRefPtr<nexa::VFont> font = nexa::VRefPtr<nexa::VFont>::Adopt(
      IsPasswordFont(obj) ? nexa::VFont::RetainStdFont(2) : GCVI_Handler::RetainObjectFont(obj, face));
  fView->SetFont(font.Get());
  fView->SetTextColor(GCVI_Handler::ResolveColor(obj.foreColor.GetPaletteIndex() == -1 ? VQzColor() : obj.foreColor));
  const sLONG align = GetTextAlignment();
  fView->SetJustification(align == 9 ? nexa::AL_RIGHT : align == 11 ? nexa::AL_CENTER : nexa::AL_LEFT);
  fView->SetTextLimit(GetTextLimit());
  fView->FinalizeInit();
  return fView.Get();
}

void VFormObject_TextEdit::DrawView(nexa::VGraphicContext* context) const {
  if (!fView || !context) return;
  const VRect bounds = fView->GetBounds();
  context->SaveContext();
  nexa::VAffineTransform move;
  move.Translate(bounds.GetX(), bounds.GetY());
  context->ConcatTransform(move);
  const VRect local(0, 0, bounds.GetWidth(), bounds.GetHeight());
  context->ClipRect(local);
  fView->DoDraw(context, local);
  context->RestoreContext();
}

sLONG VFormObject_TextEdit::GetTextLimit() const {
  VActiveObjectRecord* r = GetActiveRecord();
  VDataSource* source = GetDataSource();
  if (!r || !r->IsField() || !source) return 0;
  VString format;
  GetFormat(format, 0);
  if (!format.IsEmpty()) return 0;
  // An Alpha field takes at most its declared length.
  sLONG declared = 0;
  const uint8_t type = source->GetValueType(&declared);
  return (type == VT_FIXED_STRING || type == VT_STRING) && declared > 0 ? declared : 0;
}

void VFormObject_TextEdit::LoadIntoView(const VString& text) {
  VStyledTextEditView* view = EnsureView();
  view->SetText(text);
  view->ResetUndoRedo();
}

void VFormObject_TextEdit::ReadFromView(VString& outText) const { outText = fView ? fView->GetText() : VString(); }

// --- text and selection ------------------------------------------------------------------------

void VFormObject_TextEdit::GetDisplayText(VString& outText, sLONG* outJustification) const {
  ValueCell cell{};
  GetValueCell(&cell);
  VString format;
  GetFormat(format, 0);
  VFormContext* context = GetFormContext();
  FormatValueForDisplay(&cell, format, outText, outJustification, context ? context->GetLanguageContext() : nullptr);
  DisposeValueCellContent(&cell);
}

bool VFormObject_TextEdit::GetText(VString& outText, bool) const {
  if (fEditing && fView && !IsDrawnInAnotherRow()) {
    ReadFromView(outText);
  } else {
    sLONG justification = 0;
    GetDisplayText(outText, &justification);
  }
  return true;
}

void VFormObject_TextEdit::SetText(const VString& text, bool, bool withoutRedraw) {
  if (!fEditing) return;
  // Counts as a change of the text: the view's stamp moves past the one saved.
  LoadIntoView(text);
  fView->Select(fView->GetText().GetLength(), fView->GetText().GetLength());
  if (!withoutRedraw) MarkForRedraw(false);
}

void VFormObject_TextEdit::SetSelection(sLONG first, sLONG last) {
  if (!fView) return;
  fView->Select(first, last);
  MarkForRedraw(false);
}

void VFormObject_TextEdit::GetSelection(sLONG* outStart, sLONG* outEnd) const {
  sLONG start = 0, end = 0;
  if (fView) fView->GetSelection(start, end);
  if (outStart) *outStart = start;
  if (outEnd) *outEnd = end;
}

bool VFormObject_TextEdit::IsModified(bool, sLONG) const {
  return fEditing && fView && fView->GetChangeStamp() != fSavedStamp;
}

void VFormObject_TextEdit::SetModified(bool modified) {
  VFormObject_Control::SetModified(modified);
  if (fView) fSavedStamp = modified ? fView->GetChangeStamp() - 1 : fView->GetChangeStamp();
}

void VFormObject_TextEdit::TextChangedByCommand() {
  MarkForRedraw(false);
  RaiseAfterEdit();
}

bool VFormObject_TextEdit::TypeText(const VString& typed) {
  if (!fEditing || !fView) return false;
  const uLONG before = fView->GetChangeStamp();
  sLONG start, end;
  fView->GetSelection(start, end);
  const bool filtered = fFilter && !fFilter->HasNoFilter();
  // A deletion at the caret takes the character before it (the filter decides its own).
  if (typed.IsEmpty() && start == end && !filtered) {
    if (start == 0) return false;
    fView->Select(fView->GetTextLayout().GetNextCursorPosition(start, false), end);
  }
  fView->InsertText(typed);
  if (fView->GetChangeStamp() == before) return false;
  MarkForRedraw(false);
  return true;
}

// --- keys ----------------------------------------------------------------------------------------

nexa::VKeyEvent* VFormObject_TextEdit::RetainViewKey(const VFormKeyEvent& event) const {
  if (event.native) {
    event.native->Retain();
    return event.native;
  }
  // A key made by the form (tests, a method's keystroke): characters carry no key code of their
  // own, so that none is taken for a control key.
  const bool character = event.character >= 32;
  const VString text = character ? VString(&event.character, 1) : VString();
  return nexa::VKeyEvent::Create(nexa::kEventKeyDown, character ? 0 : uLONG(event.keyCode), text,
                                 event.shiftKey ? uLONG(nexa::kWSModShift) : 0u);
}

void VFormObject_TextEdit::NotifySelection(sLONG oldStart, sLONG oldEnd) {
  if (!fView) return;
  sLONG start, end;
  fView->GetSelection(start, end);
  if (start != oldStart || end != oldEnd) RaiseEvent(kFormEventSelectionChange, 0, true, true);
}

bool VFormObject_TextEdit::KeyToView(nexa::VKeyEvent* key) {
  if (!fView || !key) return false;
  sLONG start, end;
  fView->GetSelection(start, end);
  const uLONG stamp = fView->GetChangeStamp();
  const bool taken = fView->DoKeyDown(key);
  if (!taken) return false;
  MarkForRedraw(false);
  if (fView->GetChangeStamp() != stamp) RaiseAfterEdit();
  NotifySelection(start, end);
  return true;
}

bool VFormObject_TextEdit::KeyDown(const VFormKeyEvent& event) {
  if (!fEditing || IsReadOnly()) return false;
  saisierec* controller = GetInputController();
  if (controller) controller->SetKeystrokeFromEvent(event);
  if (RaiseEvent(kFormEventBeforeKey, 0, true, true) != 0) return true;  // the method took the key
  // A method may have replaced the key (Set keystroke): an empty text drops it.
  VFormKeyEvent key = event;
  VString text;
  const bool kept = controller ? controller->MakeEventFromKeystroke(event, key, text) : true;
  if (controller) controller->keystrokeText.Clear();
  // A number's entry without a filter of its own refuses, as they are typed, the characters no
  // number is written with; a criterion of a query by example may start with a comparison sign.
  const VString typed = text.IsEmpty() ? KeystrokeTextOfEvent(key) : text;
  bool refused = false;
  const bool criterion = controller && controller->IsQueryByExample();
  if (kept && !fEntryFilterMask && !criterion && IsNumericValueType(EntryValueType(GetValueType())))
    for (sLONG i = 0; i < typed.GetLength() && !refused; ++i) {
      const nexa::UniChar c = typed.View()[size_t(i)];
      refused = c >= 32 && !((c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' || c == u'+' ||
                             c == u'e' || c == u'E' || c == u' ');
    }
  if (refused) {
    // Nothing reaches the text.
  } else if (kept && text.IsEmpty()) {
    nexa::VKeyEvent* viewKey = RetainViewKey(key);
    KeyToView(viewKey);
    if (viewKey) viewKey->Release();
  } else if (kept) {
    TypeText(text);
  }
  // The methods of the after-keystroke event read the key as it was taken.
  if (controller) controller->SetKeystrokeFromEvent(key);
  RaiseEvent(kFormEventAfterKey, 0, true, true);
  if (controller) controller->keystrokeText.Clear();
  return true;
}

void VFormObject_TextEdit::GetFocusMoveKeys(std::set<sLONG>& outKeys) const {
  VFormObject_Control::GetFocusMoveKeys(outKeys);
  // Return stays in a text of many lines that holds text (a variable, or a Text field).
  VActiveObjectRecord* r = GetActiveRecord();
  if (!fView || !fView->GetProperty(nexa::kTextMultiLine)) return;
  if (r && r->IsField() && EntryValueType(GetValueType()) != VT_TEXT) return;
  outKeys.erase(nexa::kKeyReturn);
  outKeys.erase(nexa::kKeyEnter);
}

// --- focus ---------------------------------------------------------------------------------------

bool VFormObject_TextEdit::CanTakeFocus(sLONG) const {
  saisierec* controller = GetInputController();
  return !IsReadOnly() && (!controller || CanEnterValue());
}

sLONG VFormObject_TextEdit::GotFocus(sLONG cause) {
  sLONG result = VFormObject_Control::GotFocus(cause);
  VString text;
  FormatValue(text);
  if (IsPositional(fEntryFilterMask)) {
    // The mask's literals and placeholders, with the value in its editable positions.
    const VString value = text;
    VString filter;
    GetEntryFilter(filter);
    VFormContext* context = GetFormContext();
    VEntryFilterMask* mask = NewEntryFilterMask(filter, context ? context->GetLanguageContext() : nullptr, text,
                                                GetValueType());
    if (mask) mask->Release();
    sLONG start = 0, end = 0;
    if (!value.IsEmpty()) EnterText(fEntryFilterMask, text, start, end, value, 1);
  }
  VStyledTextEditView* view = EnsureView();
  view->SetFilterDelegate(nullptr);
  delete fFilter;
  fFilter = nullptr;
  if (fEntryFilterMask) {
    fFilter = new VQzTextFilterDelegate();
    fFilter->SetMask(fEntryFilterMask);
    view->SetFilterDelegate(fFilter);
  }
  view->SetProperty(~uLONG(0), false);
  view->SetProperty(ViewProperties(), true);
  view->SetTextLimit(GetTextLimit());
  fEditing = true;
  LoadIntoView(text);
  view->SetHostFocus(true);
  view->Select(0, -1);
  fSavedStamp = view->GetChangeStamp();
  // The font panel shown beside the windows comes to the area now edited.
  if (nexa::VFontPanel::Get()->IsVisible()) AttachFontPanel(true);
  MarkForRedraw(false);
  return result;
}

bool VFormObject_TextEdit::RefreshFromVariable(bool force) {
  const bool changed = VFormObject_Control::RefreshFromVariable(force);
  if (!changed || !fEditing || !fView || IsModified(false, 0) || IsPositional(fEntryFilterMask)) return changed;
  VString text;
  FormatValue(text);
  if (text == fView->GetText()) return changed;
  LoadIntoView(text);
  fView->Select(0, -1);
  fSavedStamp = fView->GetChangeStamp();
  MarkForRedraw(false);
  return changed;
}

bool VFormObject_TextEdit::CanLoseFocus(bool validate) { return CommitEntry(0, validate); }

bool VFormObject_TextEdit::LostFocus(bool raiseEvent) {
  bool answer = VFormObject_Control::LostFocus(raiseEvent);
  fEditing = false;
  fMouseInView = false;
  // The panel shown beside the windows leaves the area; the next one edited takes it.
  AttachFontPanel(false);
  if (fView) {
    fView->SetHostFocus(false);
    fView->SetFilterDelegate(nullptr);
  }
  delete fFilter;
  fFilter = nullptr;
  return answer;
}

// --- the mouse -----------------------------------------------------------------------------------

namespace {

// A mouse event of the view's own, at the view's point.
nexa::VMouseEvent* NewViewMouse(uLONG kind, const VFormMouseEvent& event, const nexa::VPoint& local) {
  uLONG modifiers = (event.shiftKey ? uLONG(nexa::kWSModShift) : 0u) | (event.controlKey ? uLONG(nexa::kWSModControl) : 0u);
  if (event.native) modifiers = event.native->GetModifiers();
  return nexa::VMouseEvent::Create(kind, local, event.rightButton ? nexa::VMouseEvent::kRightButton : nexa::VMouseEvent::kMainButton,
                                   modifiers, std::max<sLONG>(event.clickCount, 1));
}

}  // namespace

VFormObject_ContextMenu* VFormObject_TextEdit::NewContextMenu() { return new VFormObjectTextEdit_ContextMenu(this); }

bool VFormObject_TextEdit::CanShowContextMenu() const { return fEditing && fView && GetFormContext(); }

bool VFormObject_TextEdit::ShowContextMenu(const VFormPoint& point, sLONG mode) {
  if (!CanShowContextMenu()) return false;
  fTextMenu->Show(point, mode);
  return true;
}

void VFormObject_TextEdit::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, IsReadOnly() || !IsEntryAllowed() ? 1 : 0)) return;
  saisierec* controller = GetInputController();
  if (controller) controller->lastClickDouble = event.clickCount == 2;
  fDoubleClick = event.clickCount == 2;
  // An entry that offers a choice list takes a double-click as a request to pick from it.
  if (event.clickCount == 2 && !IsReadOnly() && PickFromChoiceList()) return;
  if (!fEditing || !fView) return;
  // A mask of fixed places, and a date or a time, keep the selection a click finds: a caret put
  // past the last place would take nothing typed.
  const uint8_t type = EntryValueType(GetValueType());
  if (event.clickCount == 1 && !event.shiftKey &&
      (IsPositional(fEntryFilterMask) || type == VT_DATE || type == VT_TIME))
    return;
  PlaceView();
  const VRect bounds = fView->GetBounds();
  const nexa::VPoint local(event.where.h - bounds.GetX(), event.where.v - bounds.GetY());
  GetSelection(&fDownStart, &fDownEnd);
  nexa::VMouseEvent* mouse = NewViewMouse(nexa::kEventMouseDown, event, local);
  fMouseInView = fView->DoMouseDown(local, mouse);
  mouse->Release();
  // The view follows the mouse until its release.
  if (fMouseInView && controller) controller->SetTrackingObject(this);
  MarkForRedraw(false);
}

void VFormObject_TextEdit::TrackMouse(const VFormPoint& where) {
  if (!fMouseInView || !fView) return;
  const VRect bounds = fView->GetBounds();
  if (fView->DoMouseMoved(nexa::VPoint(where.h - bounds.GetX(), where.v - bounds.GetY()), nullptr)) MarkForRedraw(false);
}

namespace {

// Runs an edit of the view; a change redraws the object and tells its methods.
template <class Edit>
bool EditView(VFormObject_TextEdit& object, VStyledTextEditView& view, Edit edit) {
  const uLONG stamp = view.GetChangeStamp();
  if (!edit()) return false;
  if (view.GetChangeStamp() != stamp) object.TextChangedByCommand();
  return true;
}

}  // namespace

namespace {

// The entry area of the form under a point of its window, other than the one given.
VFormObject_TextEdit* OtherTextEntryAt(const VFormObject_TextEdit& from, const VFormPoint& where) {
  VFormContext* form = from.GetFormContext();
  if (!form) return nullptr;
  VFormObject_TextEdit* found = nullptr;
  for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false)) {
    auto* entry = dynamic_cast<VFormObject_TextEdit*>(GetRecordFormObject(r));
    if (entry && entry != &from && !entry->IsHidden() && entry->HitTest(where, -1)) found = entry;
  }
  return found;
}

}  // namespace

bool VFormObject_TextEdit::DropSelectionOn(VFormObject_TextEdit& target, const VFormMouseEvent& release) {
  if (!fView || target.IsReadOnly() || !target.IsEntryAllowed()) return false;
  sLONG start = 0, end = 0;
  fView->GetSelection(start, end);
  if (start == end) return false;
  VString text, span;
  fView->GetText().GetSubString(start + 1, end - start, text);
  // Styles go along between styled areas.
  auto* styledSource = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(this);
  const bool styled = styledSource && target.IsStyledText() && styledSource->GetStyledText(span, true);
  // A move takes the text out of its area first; an area the user may not change gives a copy.
  if (!release.controlKey && !IsReadOnly() && IsEntryAllowed())
    EditView(*this, *fView, [this] { return fView->Clear(); });
  if (!target.ActivateForClick() || !target.fView || !target.fEditing) return false;
  target.PlaceView();
  const VRect bounds = target.fView->GetBounds();
  const sLONG at = target.fView->GetCharOffsetFromPos(nexa::VPoint(release.where.h - bounds.GetX(), release.where.v - bounds.GetY()));
  target.fView->Select(at, at);
  VString plain;
  std::vector<nexa::VTextStyle> runs;
  std::vector<nexa::VTextReference> references;
  const bool inserted =
      EditView(target, *target.fView, [&] {
        if (styled && nexa::VSpanTextParser::Get()->Parse(span, plain, runs, references))
          return target.fView->InsertStyledText(plain, runs);
        return target.fView->InsertText(text);
      });
  if (inserted) target.fView->Select(at, target.fView->GetCaret());
  target.MarkForRedraw(false);
  return inserted;
}

void VFormObject_TextEdit::MouseUp(const VFormMouseEvent& event) {
  const bool inView = fMouseInView;
  fMouseInView = false;
  StopTracking();
  // A selection dragged out of the area and released over another: it goes there.
  if (inView && fView && fView->IsDraggingSelection()) {
    VRect frame;
    GetWindowBounds(frame);
    if (!frame.HitTest(nexa::VPoint(event.where.h, event.where.v)))
      if (VFormObject_TextEdit* target = OtherTextEntryAt(*this, event.where)) {
        fView->CancelSelectionDrag();
        MarkForRedraw(false);
        DropSelectionOn(*target, event);
        return;
      }
  }
  if (inView && fView) {
    const VRect bounds = fView->GetBounds();
    const nexa::VPoint local(event.where.h - bounds.GetX(), event.where.v - bounds.GetY());
    nexa::VMouseEvent* mouse = NewViewMouse(nexa::kEventMouseUp, event, local);
    fView->DoMouseUp(local, mouse);
    mouse->Release();
    MarkForRedraw(false);
  }
  if (!inView) return;
  RaiseEvent(fDoubleClick ? kFormEventDoubleClick : kFormEventClick, 0, true, true);
  fDoubleClick = false;
  NotifySelection(fDownStart, fDownEnd);
}

bool VFormObject_TextEdit::MouseWheel(const VFormWheelEvent& event) {
  if (!fEditing || !fView || !fView->GetProperty(nexa::kTextMultiLine) || event.deltaY == 0) return false;
  const nexa::VPoint before = fView->GetScrollPosition();
  fView->Scroll(0, event.deltaY * 3 * fView->GetLineHeight());
  if (fView->GetScrollPosition() == before) return false;
  MarkForRedraw(false);
  return true;
}

// --- edit commands -------------------------------------------------------------------------------

bool VFormObject_TextEdit::Copy() {
  if (!fEditing || !fView) return VFormObject_Control::Copy();
  return fView->Copy();
}

bool VFormObject_TextEdit::Cut() {
  if (!fEditing || !fView) return VFormObject_Control::Cut();
  if (IsReadOnly()) return false;
  return EditView(*this, *fView, [this] { return fView->Cut(); });
}

bool VFormObject_TextEdit::Paste() {
  if (!fEditing || !fView) return VFormObject_Control::Paste();
  if (IsReadOnly()) return false;
  return EditView(*this, *fView, [this] { return fView->Paste(); });
}

bool VFormObject_TextEdit::Clear() {
  if (!fEditing || !fView) return VFormObject_Control::Clear();
  if (IsReadOnly()) return false;
  return EditView(*this, *fView, [this] { return fView->Clear(); });
}

bool VFormObject_TextEdit::Undo() {
  if (!fEditing || !fView) return VFormObject_Control::Undo();
  // Nothing to undo is no error.
  if (!fView->CanUndo()) return true;
  return EditView(*this, *fView, [this] { return fView->Undo(); });
}

bool VFormObject_TextEdit::Redo() {
  if (!fEditing || !fView) return false;
  if (!fView->CanRedo()) return true;
  return EditView(*this, *fView, [this] { return fView->Redo(); });
}

bool VFormObject_TextEdit::SelectAll() {
  if (!fEditing || !fView) return VFormObject_Control::SelectAll();
  sLONG start, end;
  fView->GetSelection(start, end);
  fView->SelectAll();
  MarkForRedraw(false);
  NotifySelection(start, end);
  return true;
}

void VFormObject_TextEdit::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  if (!fEditing || !fView) {
    VFormObject_Control::GetEditCommandStates(states, outUseDefaults);
    return;
  }
  // Positions: 1 undo, 2 redo, 3 cut, 4 copy, 5 paste, 6 clear, 7 select all. A display-only
  // area copies and selects; a password gives nothing away.
  const bool displayOnly = GetControlKind() == 1 || IsReadOnly();
  const bool password = fView->GetProperty(nexa::kTextPassword);
  sLONG start, end;
  fView->GetSelection(start, end);
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  states[1] = fView->CanUndo() && !displayOnly;
  states[2] = fView->CanRedo() && !displayOnly;
  states[3] = start != end && !displayOnly && !password;
  states[4] = start != end && !password;
  states[5] = scrap && scrap->HasText() && !displayOnly;
  states[6] = !displayOnly;
  states[7] = 1;
  if (outUseDefaults) *outUseDefaults = false;
}

// --- drawing -------------------------------------------------------------------------------------

void VFormObject_TextEdit::Draw(nexa::VGraphicContext* context, sLONG mode) {
  if (!context || IsHidden()) return;
  VFormObject_Control::Draw(context, mode);
  if (fEditing && fView && !IsDrawnInAnotherRow()) {
    PlaceView();
    DrawView(context);
    return;
  }
  VString text;
  sLONG justification = 0;
  GetDisplayText(text, &justification);
  VIObj obj;
  FillDrawingState(obj);
  const bool oneLine = IsOneLine(obj);
  VRect box = obj.GetBounds();
  box.Inset(3, 1);
  context->SaveContext();
  context->SetTextColor(GCVI_Handler::ResolveColor(obj.foreColor.GetPaletteIndex() == -1 ? VQzColor() : obj.foreColor));
  sLONG align = GetTextAlignment();
  if (align == 0) align = justification;
  if (IsPasswordFont(obj)) {
    // The value never shows, only as many bullets.
    VString bullets;
    for (sLONG i = 0; i < text.GetLength(); ++i) bullets.AppendUniChar(0x2022);
    text = bullets;
    obj.fontName.Clear();
  }
  // A turned text is drawn in the box turned about its centre.
  if (const sLONG angle = GetRotation(); angle != 0) {
    const bool across = angle == 90 || angle == 270;
    const nexa::GReal w = across ? box.GetHeight() : box.GetWidth(), h = across ? box.GetWidth() : box.GetHeight();
    nexa::VAffineTransform turn;
    turn.Translate(box.GetX() + box.GetWidth() / 2, box.GetY() + box.GetHeight() / 2);
    turn.Rotate(nexa::GReal(angle));
    turn.Translate(-w / 2, -h / 2);
    context->ConcatTransform(turn);
    box = VRect(0, 0, w, h);
  }
  GCVI_Handler::GetBasePainter()->DrawText(context, obj, text, box,
                                           align == 9 ? nexa::AL_RIGHT : align == 11 ? nexa::AL_CENTER : nexa::AL_LEFT,
                                           !oneLine);
  context->RestoreContext();
}

// --- rotation and measures -----------------------------------------------------------------------

sLONG VFormObject_TextEdit::GetRotation() const {
  return !IsEntryAllowed() || IsReadOnly() ? VFormObject_Control::GetRotation() : 0;
}

void VFormObject_TextEdit::SetRotation(sLONG angle) {
  if (!IsEntryAllowed() || IsReadOnly()) VFormObject_Control::SetRotation(angle);
}

namespace {

// The value's text laid out in the object's font: wrapped in maxWidth (0: one line per paragraph).
nexa::VRefPtr<nexa::VTextLayout> LayOut(const VIObj& obj, const VString& text, nexa::GReal maxWidth) {
  const uLONG face = (obj.fontStyle & 1 ? uLONG(nexa::KFS_BOLD) : 0u) | (obj.fontStyle & 2 ? uLONG(nexa::KFS_ITALIC) : 0u) |
                     (obj.fontStyle & 4 ? uLONG(nexa::KFS_UNDERLINE) : 0u);
  nexa::VRefPtr<nexa::VFont> font = nexa::VRefPtr<nexa::VFont>::Adopt(GCVI_Handler::RetainObjectFont(obj, face));
  auto layout = nexa::VRefPtr<nexa::VTextLayout>::Adopt(new nexa::VTextLayout());
  layout->SetText(text);
  layout->SetDefaultFont(font.Get());
  if (maxWidth > 0) layout->SetMaxWidth(maxWidth);
  return layout;
}

nexa::GReal LineHeightOf(const VIObj& obj) {
  nexa::VRefPtr<nexa::VTextLayout> probe = LayOut(obj, VString("X"), 0);
  VRect bounds;
  probe->GetLayoutBounds(bounds);
  return bounds.GetHeight();
}

constexpr nexa::GReal kTextMargin = 2 * VStyledTextEditView::kMargin;
constexpr nexa::GReal kMaxBestWidth = 32000;

}  // namespace

bool VFormObject_TextEdit::GetBestSize(nexa::VGraphicContext*, nexa::GReal* outWidth, nexa::GReal* outHeight,
                                       sLONG mode) {
  VString text;
  GetDisplayText(text, nullptr);
  VIObj obj;
  FillDrawingState(obj);
  // Given a width (mode), the text wraps in it less the margins.
  const nexa::GReal given = mode > 0 ? std::max<nexa::GReal>(mode - kTextMargin, 0) : 0;
  nexa::VRefPtr<nexa::VTextLayout> layout = LayOut(obj, text, given);
  VRect bounds;
  layout->GetLayoutBounds(bounds);
  // An empty text takes no width but keeps a line's height.
  nexa::GReal width = text.IsEmpty() ? 0 : std::ceil(bounds.GetWidth()) + kTextMargin;
  nexa::GReal height = std::ceil(std::max(bounds.GetHeight(), LineHeightOf(obj))) + kTextMargin;
  width = std::min(width, kMaxBestWidth);
  const sLONG angle = GetRotation();
  if (angle == 90 || angle == 270) std::swap(width, height);
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  return true;
}

bool VFormObject_TextEdit::MeasureTextForPrinting(nexa::VGraphicContext* context, nexa::GReal* outWidth,
                                                  nexa::GReal* outHeight, bool limitLines, sLONG lineLimit,
                                                  nexa::GReal* ioLineHeight) const {
  if (!context) return false;
  VString text;
  GetDisplayText(text, nullptr);
  VIObj obj;
  FillDrawingState(obj);
  VRect own;
  GetWindowBounds(own);
  nexa::VRefPtr<nexa::VTextLayout> layout = LayOut(obj, text, std::max<nexa::GReal>(own.GetWidth() - kTextMargin, 1));
  const nexa::GReal lineHeight = LineHeightOf(obj);
  sLONG lines = std::max<sLONG>(layout->GetLineCount(), 1);
  if (limitLines && lineLimit > 0) lines = std::min(lines, lineLimit);
  VRect bounds;
  layout->GetLayoutBounds(bounds);
  if (outWidth) *outWidth = text.IsEmpty() ? 0 : std::min(std::ceil(bounds.GetWidth()) + kTextMargin, own.GetWidth());
  // Whole lines: a line cut at the bottom of a page does not count.
  if (outHeight) *outHeight = std::ceil(lines * lineHeight) + kTextMargin;
  if (ioLineHeight && *ioLineHeight == 0) *ioLineHeight = lineHeight;
  return true;
}

nexa::GReal VFormObject_TextEdit::GetTextTopInset() { return VStyledTextEditView::kMargin; }

// --- duplicates ----------------------------------------------------------------------------------

VFormObject_TextEdit* VFormObject_TextEdit::NewSame(VObjectRecord* record, VDataSource* source) const {
  return new VFormObject_TextEdit(GetFormContext(), record, GetPage(), source);
}

VFormObject* VFormObject_TextEdit::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  VFormObject_TextEdit* copy = NewSame(record, parameters.GetDataSource());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->fSecondList = fSecondList;
  copy->fThirdList = fThirdList;
  copy->ApplyJSONProperties(0);
  return copy;
}
