#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"

#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/tagwork/VSpanTextParser.h"

using nexa::sLONG;
using nexa::VString;

VFormObject_TextEdit* VFormObject_TextEdit_MultiStyle::NewSame(VObjectRecord* record, VDataSource* source) const {
  return new VFormObject_TextEdit_MultiStyle(GetFormContext(), record, GetPage(), source);
}

void VFormObject_TextEdit_MultiStyle::LoadIntoView(const VString& text) {
  nexa::VStyledTextEditView* view = EnsureView();
  VString plain;
  std::vector<nexa::VTextStyle> styles;
  if (nexa::VSpanTextParser::Get()->Parse(text, plain, styles))
    view->SetStyledText(plain, styles);
  else
    view->SetText(text);  // damaged tags: the text as it is, so that the user sees and mends it
  view->ResetUndoRedo();
}

void VFormObject_TextEdit_MultiStyle::ReadFromView(VString& outText) const {
  outText.Clear();
  if (nexa::VStyledTextEditView* view = GetTextView())
    nexa::VSpanTextParser::Get()->Generate(view->GetText(), view->GetStyles(), outText);
}

bool VFormObject_TextEdit_MultiStyle::GetStyledText(VString& outText, bool selectionOnly) const {
  if (!IsEditing() || !GetTextView()) return GetText(outText, true);
  ReadFromView(outText);
  if (!selectionOnly) return true;
  sLONG start, end;
  GetTextView()->GetSelection(start, end);
  VString whole = outText;
  return nexa::VSpanTextParser::Get()->GetRange(whole, start, end, outText);
}

void VFormObject_TextEdit_MultiStyle::Draw(nexa::VGraphicContext* context, sLONG mode) {
  if (!context || IsHidden()) return;
  if (IsEditing()) {
    VFormObject_TextEdit::Draw(context, mode);
    return;
  }
  // Not edited, the value shows styled all the same: through the view, loaded with it.
  VFormObject_Control::Draw(context, mode);
  VString text;
  sLONG justification = 0;
  GetDisplayText(text, &justification);
  LoadIntoView(text);
  DrawView(context);
}
