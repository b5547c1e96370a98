#include "design/explorer/ExplorerPreview.h"

#include <string>

#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/ObjectQzGroup.h"
#include "forms/VGraphicContextHelpers.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/PictorTypes.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/pictor/VTextStyle.h"
#include "runtime/NumberText.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

ExplorerPreviewText BoldHead(const VString& head, const VString& rest) {
  ExplorerPreviewText preview;
  preview.text = head;
  preview.boldEnd = head.GetLength();
  preview.text += rest;
  return preview;
}

VString Decimal(sLONG value) { return VString(std::to_string(value).c_str()); }

// The English name of a field type, for a program without the localized ones.
const char* DefaultTypeName(QzValueType type) {
  switch (type) {
    case kQzType_Alpha: return "Alpha";
    case kQzType_Text: case kQzType_UnicodeText: return "Text";
    case kQzType_Real: return "Real";
    case kQzType_Integer: return "Integer";
    case kQzType_Longint: return "Longint";
    case kQzType_Date: return "Date";
    case kQzType_Time: return "Time";
    case kQzType_Boolean: return "Boolean";
    case kQzType_Picture: case kQzType_PictureCell: return "Picture";
    case kQzType_Subtable: return "Subtable";
    case kQzType_Blob: return "BLOB";
    case kQzType_Float: return "Float";
    case kQzType_Integer64: return "Integer 64 bits";
    default: return "";
  }
}

}  // namespace

VString ConstantValueText(const VValueSingle& value) {
  VString text;
  value.GetString(text);
  const ValueKind kind = value.GetValueKind();
  if (kind == VK_REAL || kind == VK_FLOAT) {
    std::u16string units = text.ToU16();
    const size_t period = units.find(u'.');
    if (period != std::u16string::npos) {
      units[period] = GetSystemDecimalSeparator();
      text = VString(std::u16string_view(units));
    }
  } else if (kind == VK_STRING) {
    VString quoted("\"");
    quoted += text;
    quoted += VString("\"");
    text = quoted;
  }
  return text;
}

ExplorerPreviewText ConstantPreviewText(const VString& name) {
  VString head(name);
  head += VString(" : ");
  const VValueSingle* value = VQzConstantsManager::Get()->FindConstantValueByName(name);
  return BoldHead(head, value ? ConstantValueText(*value) : VString());
}

ExplorerPreviewText FieldPreviewText(const VDBQzTableProxy* table, sLONG field) {
  if (!table || field < 1 || field > CountFields(table) || !FieldExists(table, field)) return {};
  VString head;
  GetFieldName(table, field, head);
  head += VString(" : ");
  sWORD length = 0;
  const QzValueType type = GetFieldValueType(table, field, &length, 0);
  VString typeName(DefaultTypeName(type));
  GetFieldTypeName(type, typeName);
  if (type == kQzType_Alpha) {
    typeName += VString(" ");
    typeName += Decimal(length);
  }
  return BoldHead(head, typeName);
}

ExplorerPreviewText CommandPreviewText(sLONG command) {
  if (command <= 0) return {};
  VString name, description;
  VString commandName;
  GetCommandName(command, commandName);
  GetLocalizedStringOrDefault(name, VString(("cmd" + std::to_string(command)).c_str()), commandName.ToUTF8().c_str());
  GetLocalizedStringOrDefault(description, VString(("desc" + std::to_string(command)).c_str()), "");
  VString head("(");
  head += Decimal(command);
  head += VString(") ");
  head += name;
  head += VString("\n");
  return BoldHead(head, description);
}

ExplorerPreviewText GroupPreviewText(const ObjectQzGroup& group) {
  VString head = GetKindLabel(kExplorerGroup, true);
  head += VString(" : ");
  head += group.GetNameText();
  ExplorerPreviewText preview;
  preview.text = head;
  preview.boldEnd = head.GetLength();
  preview.underline = true;
  const size_t count = group.CountMembers();
  if (count > 0) {
    VString members;
    GetLocalizedStringOrDefault(members, VString("exploGroupMembers"), "Object(s)");
    preview.text += VString(" ");
    preview.text += Decimal(sLONG(count));
    preview.text += VString(" ");
    preview.text += count == 1 ? SingularForm(members) : PluralForm(members);
  }
  // A line per kind the group holds, in the order the pages show them.
  for (const sLONG kind : {kExplorerTable, kExplorerForm, kExplorerMethod, kExplorerGroup}) {
    const size_t m = group.CountMembersOfKind(kind);
    if (m == 0) continue;
    preview.text += VString("\n");
    preview.text += GetKindLabel(kind, m == 1);
    preview.text += VString(" : ");
    preview.text += Decimal(sLONG(m));
  }
  return preview;
}

VPicture* NewTextPreviewPicture(const VRect& bounds, const ExplorerPreviewText& text) {
  auto* picture = new VPicture;
  const VRect rect(0, 0, bounds.GetWidth(), bounds.GetHeight());
  if (text.IsEmpty() || rect.GetWidth() <= 5 || rect.GetHeight() <= 5) return picture;
  VRefPtr<VGraphicContext> context = VRefPtr<VGraphicContext>::Adopt(NewBitmapGraphicContext(rect));
  if (!context || !context->GetDrawSurface()) return picture;
  auto layout = VRefPtr<VTextLayout>::Adopt(new VTextLayout());
  layout->SetText(text.text);
  VTextStyle base(0, text.text.GetLength());
  base.SetFontSize(12);
  base.SetBold(false);
  layout->ApplyStyle(base);
  if (text.boldEnd > 0) {
    VTextStyle head(0, text.boldEnd);
    head.SetBold(true);
    if (text.underline) head.SetUnderline(true);
    layout->ApplyStyle(head);
  }
  layout->SetMaxWidth(rect.GetWidth() - 5);
  layout->SetMaxHeight(rect.GetHeight() - 5);
  context->BeginUsingContext();
  context->SetFillColor(VColor(255, 255, 255));
  context->FillRect(rect);
  context->SetTextColor(VColor(0, 0, 0));
  // Whole-pixel advances, as the pane's other texts are drawn.
  const uLONG mode = context->GetTextRenderingMode();
  context->SetTextRenderingMode((mode | TRM_LEGACY_ON) & ~uLONG(TRM_LEGACY_OFF));
  context->DrawTextLayout(layout.Get(), VPoint(5, 5));
  context->SetTextRenderingMode(mode);
  context->EndUsingContext();
  SurfaceToPicture(*context->GetDrawSurface(), *picture);
  return picture;
}
