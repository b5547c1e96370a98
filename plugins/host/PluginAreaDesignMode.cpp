#include "plugins/host/PluginAreaDesignMode.h"

#include <cstring>
#include <memory>
#include <vector>

#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "forms/objects/controls/PluginAreaEvents.h"
#include "plugins/host/IPluginCommandTable.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginArea.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"

using namespace nexa;

namespace {

// The area command of the area's format (its kind's name); 0 when no plug-in offers it.
sLONG DesignAreaCommand(const VarObject& area) {
  const IPluginCommandTable* table = InstalledPluginCommandTable();
  const VString kind = area.GetFormatString();
  if (!table || kind.IsEmpty()) return 0;
  const sLONG index = table->FindAreaCommandByName(kind);
  // Areas that take the interface's event block have no design-mode conversation.
  return index > 0 && !table->SpeaksAreaEventBlock(index) ? index : 0;
}

std::vector<uint8_t> DesignShortString(const VString& text) {
  std::vector<uint8_t> out(1, 0);
  for (sLONG i = 0; i < text.GetLength() && i < 255; ++i) out.push_back(uint8_t(text[i] < 256 ? text[i] : '?'));
  out[0] = uint8_t(out.size() - 1);
  return out;
}

QzAreaDesignBlock DesignBlockOf(const VarObject& area) {
  QzAreaDesignBlock block{};
  block.signature = 1632;
  block.fontNumber = area.fontSpec.fontNumber;
  block.fontSize = uint8_t(area.fontSpec.size);
  block.fontStyle = uint8_t(area.fontSpec.style);
  block.lineColour = uint32_t(area.drawingSpec.lineColor.ToLong());
  block.fillColour = uint32_t(area.drawingSpec.fillColor.ToLong());
  if (!area.defaultValuesData.empty()) {
    block.data = uint64_t(reinterpret_cast<uintptr_t>(area.defaultValuesData.data()));
    block.dataSize = uint32_t(area.defaultValuesData.size());
  }
  if (VLayoutDocument* document = area.GetDocument()) {
    block.page = int16_t(document->GetCurrentPage());
    block.table = int16_t(document->structureTable);
  }
  block.draggable = area.draggable;
  block.droppable = area.droppable;
  block.rendererKind = area.rendererKind;
  block.interprocess = area.variableName.GetLength() > 0 && area.variableName[0] == 0x25CA;
  return block;
}

// One design-mode event to the area's plug-in, the block as its seventh parameter; the event as
// answered, its message QZ_AREA_CMD_NOT_CALLED when the plug-in could not be called.
QzAreaCommandEvent SendDesignEvent(VarObject& area, sLONG command, uint16_t what, QzAreaDesignBlock& block,
                                   const VRect& rect) {
  QzAreaCommandEvent event{};
  event.what = what;
  QzAreaCommandRect bounds{sWORD(rect.GetY()), sWORD(rect.GetX()), sWORD(rect.GetBottom()), sWORD(rect.GetRight())};
  std::vector<uint8_t> variable = DesignShortString(area.variableName), name = DesignShortString(area.GetName());
  int32_t reference = 0, second = 0, result = 0;
  void* parameters[7] = {&event, &bounds, variable.data(), &reference, &second, name.data(), &block};
  if (!CallPluginCommandByIndex(nullptr, command, parameters, &result, true)) event.message = QZ_AREA_CMD_NOT_CALLED;
  return event;
}

// The plug-in's part in design mode, asked once per area: accepted areas get the events of the
// conversation (set-up, drawing, properties, release), the others the plain ones.
void SetUpAreaInDesignMode(VarObject& area) {
  const sLONG command = DesignAreaCommand(area);
  area.pluginDesign.command = command;
  const IPluginCommandTable* table = InstalledPluginCommandTable();
  const sLONG mode = command > 0 && table ? table->GetAreaDesignMode(command) : 0;
  if (mode <= 0) return;
  area.pluginDesign.accepted = true;
  area.pluginDesign.drawsOffscreen = mode == 2;
  QzAreaDesignBlock block = DesignBlockOf(area);
  SendDesignEvent(area, command, QZ_AREA_CMD_DESIGN_SETUP, block, area.GetDrawingRect(0, 0));
}

void ReleaseAreaInDesignMode(VarObject& area) {
  if (!area.pluginDesign.accepted) return;
  const sLONG command = area.pluginDesign.command;
  if (command <= 0) return;
  QzAreaDesignBlock block = DesignBlockOf(area);
  SendDesignEvent(area, command, QZ_AREA_CMD_DESIGN_RELEASE, block, area.GetDrawingRect(0, 0));
}

// An area no screen shows (bounds are stored values) gets the placeholder, not gigabytes.
constexpr sLONG kMaxDesignOffscreenSide = 4000;

// An area of a plug-in that speaks the event block draws itself with event 26 (of an area it
// never created) into white pixels, which cover the rectangle.
bool DrawBlockAreaInDesignMode(VarObject& area, VGraphicContext& context, const VRect& rect) {
  const IPluginCommandTable* table = InstalledPluginCommandTable();
  const VString kind = area.GetFormatString();
  const sLONG index = table && !kind.IsEmpty() ? table->FindAreaCommandByName(kind) : 0;
  const sLONG width = sLONG(rect.GetWidth()), height = sLONG(rect.GetHeight());
  if (index <= 0 || !table->SpeaksAreaEventBlock(index) || width <= 0 || height <= 0 ||
      width > kMaxDesignOffscreenSide || height > kMaxDesignOffscreenSide)
    return false;
  std::unique_ptr<VQzPluginArea> plugin = VQzPluginArea::ForAreaCommand(
      index, area.variableName, {sWORD(rect.GetY()), sWORD(rect.GetX()), sWORD(rect.GetBottom()), sWORD(rect.GetRight())});
  if (!plugin) return false;
  constexpr uint32_t kWhite = 0x00FFFFFFu, kNoKey = 0xFFFFFFFFu;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), kWhite);
  const VLayoutDocument* document = area.GetDocument();
  const int16_t formTable = document ? int16_t(document->structureTable) : 0;
  if (!plugin->DesignDraw(formTable, pixels.data(), width, width, height)) return false;
  auto picture = VRefPtr<VPictureData_Bitmap>::Adopt(PictureOfAreaPixels(pixels.data(), width, height, kNoKey));
  if (picture) context.DrawPictureData(picture.Get(), rect);
  return true;
}

bool DrawAreaInDesignMode(VarObject& area, VGraphicContext& context, const VRect& rect) {
  const sLONG command = area.pluginDesign.command;
  const sLONG width = sLONG(rect.GetWidth()), height = sLONG(rect.GetHeight());
  if (command <= 0) return DrawBlockAreaInDesignMode(area, context, rect);
  if (width <= 0 || height <= 0 || width > kMaxDesignOffscreenSide || height > kMaxDesignOffscreenSide)
    return false;
  // A plug-in drawing into a bitmap of its own gets it opaque, white as the placeholder would be;
  // one drawing into a port gets it at the key colour, and what it leaves shows the form.
  const bool bitmap = area.pluginDesign.accepted && area.pluginDesign.drawsOffscreen;
  constexpr uint32_t kWhite = 0x00FFFFFFu, kNoKey = 0xFFFFFFFFu;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), bitmap ? kWhite : QZ_AREA_CMD_KEY_COLOUR);
  QzAreaCommandOffscreen offscreen{pixels.data(), width, 0, 0, sWORD(height), sWORD(width)};
  QzAreaDesignBlock block = DesignBlockOf(area);
  block.device = uint64_t(reinterpret_cast<uintptr_t>(&offscreen));
  block.deviceContext = bitmap ? 1 : 0;
  const uint16_t what = area.pluginDesign.accepted ? QZ_AREA_CMD_DESIGN_DRAW : QZ_AREA_CMD_DESIGN_DRAW_PLAIN;
  const QzAreaCommandEvent answer = SendDesignEvent(area, command, what, block, rect);
  if (answer.message != QZ_AREA_CMD_ANSWER_DRAWN) return false;
  if (!bitmap) {
    // The rectangle white under what the plug-in drew, as the placeholder would be.
    context.SaveContext();
    context.SetFillColor(VColor(255, 255, 255));
    context.FillRect(rect);
    context.RestoreContext();
  }
  auto picture = VRefPtr<VPictureData_Bitmap>::Adopt(
      PictureOfAreaPixels(pixels.data(), width, height, bitmap ? kNoKey : QZ_AREA_CMD_KEY_COLOUR));
  if (picture) context.DrawPictureData(picture.Get(), rect);
  return true;
}

bool AreaHasAdvancedProperties(VarObject& area) {
  const sLONG command = area.pluginDesign.command;
  if (command <= 0) return false;
  QzAreaDesignBlock block = DesignBlockOf(area);
  const uint16_t what =
      area.pluginDesign.accepted ? QZ_AREA_CMD_DESIGN_HAS_PROPERTIES : QZ_AREA_CMD_DESIGN_HAS_PROPERTIES_PLAIN;
  const QzAreaCommandEvent answer = SendDesignEvent(area, command, what, block, area.GetDrawingRect(0, 0));
  return answer.message != QZ_AREA_CMD_NOT_CALLED && answer.message != 0;
}

bool EditAreaAdvancedProperties(VarObject& area) {
  const sLONG command = area.pluginDesign.command;
  if (command <= 0) return false;
  const bool accepted = area.pluginDesign.accepted;
  QzAreaDesignBlock block = DesignBlockOf(area);
  const VRect rect = area.GetDrawingRect(0, 0);
  const QzAreaCommandEvent answer =
      SendDesignEvent(area, command, accepted ? QZ_AREA_CMD_DESIGN_EDIT : QZ_AREA_CMD_DESIGN_EDIT_PLAIN, block, rect);
  // An accepted area answers with the event's own code, the others with the changed-data answer.
  if (answer.message != (accepted ? uint32_t(QZ_AREA_CMD_DESIGN_EDIT) : uint32_t(QZ_AREA_CMD_ANSWER_DATA_CHANGED)))
    return false;
  // The data the plug-in answered, copied before it is told of the change; none for size 0.
  std::vector<uint8_t> data;
  if (block.dataSize > 0 && block.data != 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(uintptr_t(block.data));
    data.assign(bytes, bytes + block.dataSize);
  }
  area.defaultValuesData = std::move(data);
  if (VLayoutDocument* document = area.GetDocument()) document->NoteModification();
  QzAreaDesignBlock changed = DesignBlockOf(area);
  SendDesignEvent(area, command, accepted ? QZ_AREA_CMD_DESIGN_CHANGED : QZ_AREA_CMD_DESIGN_CHANGED_PLAIN, changed,
                  rect);
  return true;
}

}  // namespace

void InstallPluginAreaDesignMode() {
  SetLayoutPluginAreaDrawer(DrawAreaInDesignMode);
  SetLayoutPluginAreaEditors(AreaHasAdvancedProperties, EditAreaAdvancedProperties);
  SetLayoutPluginAreaLifecycle(SetUpAreaInDesignMode, ReleaseAreaInDesignMode);
}
