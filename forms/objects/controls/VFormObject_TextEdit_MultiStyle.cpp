#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"

#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "forms/records/VFormRecords.h"
#include "platform/tagwork/VRTFText.h"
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
  std::vector<nexa::VTextReference> references;
  const bool read = nexa::IsRTFText(text) ? nexa::ReadRTF(text, plain, styles, references)
                                          : nexa::VSpanTextParser::Get()->Parse(text, plain, styles, references);
  if (read)
    view->SetStyledText(plain, styles, references);
  else
    view->SetText(text);  // damaged tags: the text as it is, so that the user sees and mends it
  view->ResetUndoRedo();
}

void VFormObject_TextEdit_MultiStyle::ReadFromView(VString& outText) const {
  outText.Clear();
  nexa::VStyledTextEditView* view = GetTextView();
  if (!view) return;
  VString text;
  std::vector<nexa::VTextStyle> styles;
  std::vector<nexa::VTextReference> references;
  view->GetContent(text, styles, references);
  if (GetTextFormat() == 1)
    nexa::WriteRTF(text, styles, references, outText);
  else
    nexa::VSpanTextParser::Get()->Generate(text, styles, references, outText);
}

nexa::sLONG VFormObject_TextEdit_MultiStyle::GetTextFormat() const {
  const VActiveObjectRecord* record = GetActiveRecord();
  return record && record->multiStyle == 2 ? 1 : 0;
}

void VFormObject_TextEdit_MultiStyle::ToStorageForm(const VString& spanText, VString& outText) const {
  if (GetTextFormat() != 1 || !nexa::ConvertSpanTextToRTF(spanText, outText)) outText = spanText;
}

bool VFormObject_TextEdit_MultiStyle::GetStyledText(VString& outText, bool selectionOnly) const {
  if (!IsEditing() || !GetTextView()) {
    if (!GetText(outText, true)) return false;
    VString span;
    if (nexa::IsRTFText(outText) && nexa::ConvertRTFToSpanText(outText, span)) outText = span;
    return true;
  }
  VString text;
  std::vector<nexa::VTextStyle> styles;
  std::vector<nexa::VTextReference> references;
  GetTextView()->GetContent(text, styles, references);
  nexa::VSpanTextParser::Get()->Generate(text, styles, references, outText);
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

nexa::uWORD VFormObject_TextEdit_MultiStyle::GetSpanTextScrapKind() {
  return nexa::VScrapKindManager::Get()->GetCode(VString("com.qz.spantext"));
}

namespace {

// The selection's span text beside the plain text the view put on the clipboard.
void PutSpanText(const VFormObject_TextEdit_MultiStyle& object) {
  VString span;
  if (!object.GetStyledText(span, true)) return;
  const std::string utf8 = span.ToUTF8();
  nexa::VScrap::GetPublicScrap()->PutData(VFormObject_TextEdit_MultiStyle::GetSpanTextScrapKind(), utf8.data(), utf8.size());
}

}  // namespace

bool VFormObject_TextEdit_MultiStyle::Copy() {
  if (!IsEditing()) return VFormObject_TextEdit::Copy();
  if (!VFormObject_TextEdit::Copy()) return false;
  PutSpanText(*this);
  return true;
}

bool VFormObject_TextEdit_MultiStyle::Cut() {
  if (!IsEditing() || IsReadOnly() || !GetTextView()) return VFormObject_TextEdit::Cut();
  VString span;
  GetStyledText(span, true);
  if (!VFormObject_TextEdit::Cut()) return false;
  const std::string utf8 = span.ToUTF8();
  nexa::VScrap::GetPublicScrap()->PutData(GetSpanTextScrapKind(), utf8.data(), utf8.size());
  return true;
}

bool VFormObject_TextEdit_MultiStyle::Paste() {
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  std::vector<uint8_t> bytes;
  if (!IsEditing() || IsReadOnly() || !GetTextView() || !scrap->GetData(GetSpanTextScrapKind(), bytes))
    return VFormObject_TextEdit::Paste();
  VString span(std::string(bytes.begin(), bytes.end()).c_str()), plain;
  std::vector<nexa::VTextStyle> runs;
  if (!nexa::VSpanTextParser::Get()->Parse(span, plain, runs)) return VFormObject_TextEdit::Paste();
  const nexa::uLONG stamp = GetTextView()->GetChangeStamp();
  if (!GetTextView()->InsertStyledText(plain, runs)) return false;
  if (GetTextView()->GetChangeStamp() != stamp) TextChangedByCommand();
  return true;
}

void VFormObject_TextEdit_MultiStyle::SetReferenceDisplay(nexa::uLONG mask) {
  const bool modified = IsModified(true, 0);
  nexa::VStyledTextEditView* view = EnsureView();
  if (!IsEditing()) {
    VString text;
    GetDisplayText(text, nullptr);
    LoadIntoView(text);
  }
  view->SetReferenceDisplay(mask);
  if (IsEditing() && !modified) SetModified(false);
  MarkForRedraw(false);
}

nexa::uLONG VFormObject_TextEdit_MultiStyle::GetReferenceDisplay() const {
  const nexa::VStyledTextEditView* view = GetTextView();
  return view ? view->GetReferenceDisplay() : nexa::kRefsShowValues;
}
