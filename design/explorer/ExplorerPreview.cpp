#include "design/explorer/ExplorerPreview.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/ObjectQzGroup.h"
#include "forms/VGraphicContextHelpers.h"
#include "lists/VTree.h"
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

namespace {

// A line of the previews: its text with a bold head, laid out in the preview's text style.
VRefPtr<VTextLayout> NewPreviewLayout(const VString& text, sLONG boldEnd, bool underline, GReal maxWidth) {
  auto layout = VRefPtr<VTextLayout>::Adopt(new VTextLayout());
  layout->SetText(text);
  VTextStyle base(0, text.GetLength());
  base.SetFontSize(12);
  base.SetBold(false);
  layout->ApplyStyle(base);
  if (boldEnd > 0) {
    VTextStyle head(0, boldEnd);
    head.SetBold(true);
    if (underline) head.SetUnderline(true);
    layout->ApplyStyle(head);
  }
  if (maxWidth > 0) layout->SetMaxWidth(maxWidth);
  return layout;
}

// The icon's picture at its own size, drawn at the point; its size, 0 by 0 without one.
VRect DrawIcon(VGraphicContext& context, VQzDatabase* icons, sLONG number, GReal x, GReal y) {
  std::unique_ptr<VPicture> icon(icons ? MakeTreeBoxPicture(icons, number) : nullptr);
  if (!icon || icon->IsEmpty()) return VRect();
  const VRect at(x, y, icon->GetWidth(), icon->GetHeight());
  context.DrawPicture(*icon, at);
  return at;
}

}  // namespace

VPicture* NewGroupPreviewPicture(const VRect& bounds, const ObjectQzGroup& group, VQzDatabase* icons) {
  auto* picture = new VPicture;
  const VRect rect(0, 0, bounds.GetWidth(), bounds.GetHeight());
  if (rect.GetWidth() <= 5 || rect.GetHeight() <= 5) return picture;
  VRefPtr<VGraphicContext> context = VRefPtr<VGraphicContext>::Adopt(NewBitmapGraphicContext(rect));
  if (!context || !context->GetDrawSurface()) return picture;
  const ExplorerPreviewText text = GroupPreviewText(group);
  const std::u16string units = text.text.ToU16();
  const size_t titleEnd = std::min(units.find(u'\n'), units.size());
  context->BeginUsingContext();
  context->SetFillColor(VColor(255, 255, 255));
  context->FillRect(rect);
  context->SetTextColor(VColor(0, 0, 0));
  const VRect groupIcon = DrawIcon(*context, icons, kExplorerIconGroup, 5, 5);
  const GReal titleX = groupIcon.GetWidth() > 0 ? 5 + groupIcon.GetWidth() + 10 : 5;
  VRefPtr<VTextLayout> title = NewPreviewLayout(VString(std::u16string_view(units).substr(0, titleEnd)), text.boldEnd,
                                                true, rect.GetWidth() - titleX);
  VRect titleBounds;
  title->GetLayoutBounds(titleBounds);
  context->DrawTextLayout(title.Get(), VPoint(titleX, 5));
  // Then a line per kind, indented under the title, each after its kind's icon.
  const GReal x = titleX + 40;
  GReal y = std::max(groupIcon.GetHeight(), titleBounds.GetHeight()) + 25;
  constexpr std::pair<sLONG, sLONG> kKinds[] = {{kExplorerTable, kExplorerIconTable},
                                                {kExplorerForm, kExplorerIconForm},
                                                {kExplorerMethod, 602},
                                                {kExplorerGroup, kExplorerIconGroup}};
  for (const auto& [kind, iconNumber] : kKinds) {
    const size_t m = group.CountMembersOfKind(kind);
    if (m == 0 || y >= rect.GetHeight()) continue;
    const VRect icon = DrawIcon(*context, icons, iconNumber, x, y);
    VString head = GetKindLabel(kind, m == 1);
    head += VString(" : ");
    VString line(head);
    line += Decimal(sLONG(m));
    const GReal textX = icon.GetWidth() > 0 ? x + icon.GetWidth() + 10 : x;
    VRefPtr<VTextLayout> layout = NewPreviewLayout(line, head.GetLength(), false, rect.GetWidth() - textX);
    VRect lineBounds;
    layout->GetLayoutBounds(lineBounds);
    context->DrawTextLayout(layout.Get(), VPoint(textX, y));
    y += std::max(icon.GetHeight(), lineBounds.GetHeight()) + 5;
  }
  context->EndUsingContext();
  SurfaceToPicture(*context->GetDrawSurface(), *picture);
  return picture;
}

VPicture* NewTextPreviewPicture(const VRect& bounds, const ExplorerPreviewText& text) {
  auto* picture = new VPicture;
  const VRect rect(0, 0, bounds.GetWidth(), bounds.GetHeight());
  if (text.IsEmpty() || rect.GetWidth() <= 5 || rect.GetHeight() <= 5) return picture;
  VRefPtr<VGraphicContext> context = VRefPtr<VGraphicContext>::Adopt(NewBitmapGraphicContext(rect));
  if (!context || !context->GetDrawSurface()) return picture;
  VRefPtr<VTextLayout> layout = NewPreviewLayout(text.text, text.boldEnd, text.underline, rect.GetWidth() - 5);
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
