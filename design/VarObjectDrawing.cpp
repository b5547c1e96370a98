// A variable drawn in the form editor as a preview of the control it stands for: the themed
// painters draw buttons, check boxes, pop-ups, gauges, tabs and the rest with the draw kinds the
// runtime uses; entry variables show their name in a frame, areas their scroll bars, graphs and
// plug-in areas a placeholder.
#include <vector>

#include "design/LayoutDrawingSupport.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

LayoutPluginAreaDrawer& VODrawPluginDrawer() {
  static LayoutPluginAreaDrawer drawer = nullptr;
  return drawer;
}

LayoutPluginAreaLifecycle& VODrawPluginLifecycle(bool release) {
  static LayoutPluginAreaLifecycle setUp = nullptr, releaser = nullptr;
  return release ? releaser : setUp;
}

LayoutPluginAreaQuestion& VODrawPluginQuestion(bool edit) {
  static LayoutPluginAreaQuestion has = nullptr, editor = nullptr;
  return edit ? editor : has;
}

// The lines of a text, split at CR (a CR LF pair is one end of line).
std::vector<VString> VODrawLines(const VString& text) {
  std::vector<VString> lines;
  const std::u16string_view v = text.View();
  size_t start = 0;
  for (size_t i = 0; i <= v.size(); ++i) {
    if (i < v.size() && v[i] != u'\r' && v[i] != u'\n') continue;
    lines.emplace_back(v.substr(start, i - start));
    if (i + 1 < v.size() && v[i] == u'\r' && v[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (!lines.empty() && lines.back().IsEmpty()) lines.pop_back();
  return lines;
}

}  // namespace

void SetLayoutPluginAreaDrawer(LayoutPluginAreaDrawer drawer) { VODrawPluginDrawer() = drawer; }

void SetLayoutPluginAreaLifecycle(LayoutPluginAreaLifecycle setUp, LayoutPluginAreaLifecycle release) {
  VODrawPluginLifecycle(false) = setUp;
  VODrawPluginLifecycle(true) = release;
}

void VarObject::SetUpPluginInstance() {
  if (displayType != 11) return;
  const VString kind = GetFormatString();
  if (pluginDesign.setUp && pluginDesign.kind == kind) return;
  // Another kind is another plug-in's: the one set up is released first.
  ReleasePluginInstance();
  LayoutPluginAreaLifecycle setUp = VODrawPluginLifecycle(false);
  if (!setUp) return;
  pluginDesign.setUp = true;
  pluginDesign.kind = kind;
  setUp(*this);
}

void VarObject::ReleasePluginInstance() {
  if (!pluginDesign.setUp) return;
  if (LayoutPluginAreaLifecycle release = VODrawPluginLifecycle(true)) release(*this);
  pluginDesign = PluginDesignState{};
}

VarObject::~VarObject() { ReleasePluginInstance(); }

void SetLayoutPluginAreaEditors(LayoutPluginAreaQuestion hasProperties, LayoutPluginAreaQuestion edit) {
  VODrawPluginQuestion(false) = hasProperties;
  VODrawPluginQuestion(true) = edit;
}

bool VarObject::HasPluginAdvancedProperties() {
  SetUpPluginInstance();
  LayoutPluginAreaQuestion ask = VODrawPluginQuestion(false);
  return displayType == 11 && ask && ask(*this);
}

bool VarObject::EditPluginAdvancedProperties() {
  SetUpPluginInstance();
  LayoutPluginAreaQuestion edit = VODrawPluginQuestion(true);
  return displayType == 11 && edit && edit(*this);
}

VString VarObject::GetCaption() const {
  if (!variableName.IsEmpty()) return variableName;
  VString quoted("\"");
  quoted.AppendString(GetName());
  quoted.AppendCString("\"");
  return quoted;
}

VString VarObject::GetDisplayedTitle(bool preview) const {
  const VString formatText = GetFormatString();
  if (preview || !document) return formatText;
  // The editor's display mode: 2 shows the variable names instead of the titles.
  return document->nameDisplayMode == 2 ? variableName : formatText;
}

void VarObject::PrepareDrawing(VGraphicContext& context) {
  context.SaveContext();
  VIObj info;
  PrepareRenderInfo(info, DrawKindOfControl(displayType), GetDrawingRect(0, 0), nullptr, nullptr);
  info.objectType = displayType;
  info.state |= kVIEnabled;
  if (IsEnterable()) info.state |= kVIWritable;
  VColor fore, back;
  info.painter->GetColors(info, fore, back);
  context.SetFillColor(back);
  context.SetLineColor(fore);
  context.SetTextColor(fore);
}

void VarObject::DrawTabsPreview(VGraphicContext& context, VIObj& info, const VString& caption) {
  std::vector<VString> labels = VODrawLines(defaultValuesText);
  if (labels.empty()) labels.push_back(caption);
  VI_TabInfoBlock block(sLONG(labels.size()));
  for (size_t i = 0; i < labels.size(); ++i) block.SetTab(sLONG(i), labels[i], i == 0, true);
  info.infoBlock = &block;
  info.Draw(&context, info.painter);
  info.infoBlock = nullptr;
}

void VarObject::DrawPluginArea(VGraphicContext& context, const VRect& rect) {
  SetUpPluginInstance();
  if (LayoutPluginAreaDrawer drawer = VODrawPluginDrawer(); drawer && drawer(*this, context, rect)) return;
  DrawLayoutPlaceholder(context, rect, variableName, "Images/zone-plugin.png");
}

void VarObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool preview) {
  PrepareDrawing(context);
  const VString caption = GetCaption();
  VRect r = GetDrawingRect(dh, dv);
  VRect framed = r;
  const VString formatText = GetFormatString();
  VIObj info;
  PrepareRenderInfo(info, DrawKindOfControl(displayType), r, &formatText, nullptr);
  info.objectType = displayType;
  if (IsEnterable()) info.state |= kVIWritable;
  bool themedEntryFrame = false;
  context.SaveClip();
  switch (displayType) {
    case 2:
    case 28:
      info.title = GetDisplayedTitle(preview);
      if (displayType == 28) info.state |= kVIDefaultButton;
      info.Draw(&context, info.painter);
      break;
    case 3:
    case 4:
      info.title = GetDisplayedTitle(preview);
      if (displayType == 4 && checkBoxOption) info.state |= kVIThreeStates;
      context.ClipRect(r);
      info.Draw(&context, info.painter);
      break;
    case 5:
    case 24:
    case 21:
    case 25:
    case 26:
      info.SetKind(displayType == 5 || displayType == 24 ? kDrawPopup : kDrawComboBox, true);
      info.title = caption;
      context.ClipRect(r);
      DrawLayoutPopupFace(context, info);
      break;
    case 6:
    case 23: {
      context.ClipRect(r);
      if (!transparent) context.FillRect(r);
      VIObj text;
      PrepareRenderInfo(text, kDrawFrame, r, nullptr, &caption);
      text.painter->ApplyFont(&context, text);
      VRect inside = r;
      inside.Inset(2, 1);
      text.painter->DrawText(&context, text, caption, inside, text.textAlign, 0, kTextSingleLine, 0, nullptr);
      if (!scrollBarSuppressed) {
        const bool vertical = verticalScrollBar != 0 || displayType == 6;
        const bool horizontal = horizontalScrollBar != 0;
        const GReal w = kLayoutScrollBarWidth;
        if (vertical)
          DrawLayoutScrollBar(context, *this,
                              VRect(r.GetRight() - w, r.GetTop(), w, r.GetHeight() - (horizontal ? w : 0)), true);
        if (horizontal)
          DrawLayoutScrollBar(context, *this,
                              VRect(r.GetLeft(), r.GetBottom() - w, r.GetWidth() - (vertical ? w : 0), w), false);
      }
      context.SetLineWidth(1);
      context.QDFrameRect(r);
      break;
    }
    case 7:
    case 30: {
      VLineDashPattern dashes;
      dashes.AddDash(1, 1);
      context.SetLineDashPattern(0, dashes);
      context.SetLineColor(VColor(0, 0, 0));
      context.SetLineWidth(1);
      context.QDFrameRect(r);
      break;
    }
    case 8:
    case 9:
      context.SetLineColor(VColor(0, 0, 0));
      context.SetLineWidth(displayType == 8 ? 1 : 2);
      context.QDFrameRect(displayType == 8 ? r : VRect(r.GetLeft() + 1, r.GetTop() + 1, r.GetWidth() - 2,
                                                       r.GetHeight() - 2));
      break;
    case 10:
      context.FillRect(r);
      DrawPictureNumberPlaceholder(context, 6001, VString(), r);
      break;
    case 11:
      context.ClipRect(r);
      DrawPluginArea(context, r);
      break;
    case 32:
      DrawLayoutScrollBar(context, *this, r, r.GetHeight() > r.GetWidth());
      break;
    case 12:
    case 13:
    case 14:
    case 22:
    case 29:
      if (displayType == 29) info.title = GetDisplayedTitle(preview);
      context.ClipRect(r);
      info.Draw(&context, info.painter);
      break;
    case 16:
      context.ClipRect(r);
      DrawTabsPreview(context, info, caption);
      break;
    case 17:
    case 27:
      // The first cell of the picture they cut into cells; the object's name when it is not found.
      if (!DrawLayoutPictureCell(context, document, formatText, r)) DrawLayoutPlaceholder(context, r, caption);
      break;
    case 18:
    case 19:
    case 20: {
      context.ClipRect(r);
      // As the runtime reads the parameters: the title, its place and whether title and icon show.
      VI_BevelInfoBlock block;
      bool iconChanged = false, backgroundChanged = false;
      block.ParseParameters(formatText, iconChanged, backgroundChanged);
      std::vector<VString> parts;
      formatText.GetSubStrings(u';', parts, true);
      auto part = [&](size_t n, sLONG fallback) {
        return n <= parts.size() && !parts[n - 1].IsEmpty() ? parts[n - 1].GetLong() : fallback;
      };
      block.title = parts.empty() ? VString() : parts[0];
      const sLONG arrangement = part(4, 4);
      block.titlePosition = sWORD(arrangement >= 1 && arrangement <= 5 ? arrangement : 4);
      block.titleVisible = part(5, 1) != 0;
      block.iconVisible = part(6, 1) != 0;
      block.objectRect = r;
      info.infoBlock = &block;
      info.Draw(&context, info.painter);
      info.infoBlock = nullptr;
      break;
    }
    default: {
      // An entry variable: its name in a frame, scroll bars outside a text's bounds.
      if (!transparent) context.FillRect(r);
      DrawLayoutEntryArea(context, *this, r, caption, rotation);
      themedEntryFrame = true;
      if (displayType == 0 || displayType == 1)
        framed = DrawLayoutOuterScrollBars(context, *this, r, verticalScrollBar, horizontalScrollBar);
    }
  }
  context.RestoreClip();
  if (!themedEntryFrame && styleVariant != 0 && displayType != 29) {
    VIObj border;
    PrepareRenderInfo(border, kDrawFrame, framed, nullptr, nullptr);
    border.Draw(&context, border.painter);
  }
  DrawDragHighlight(context, r);
  RestoreDrawingContext(context);
}
