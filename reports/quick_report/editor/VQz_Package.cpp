#include "reports/quick_report/editor/VQz_Package.h"

#include <climits>
#include <map>
#include <memory>

#include "plugins/host/VQzPluginList.h"
#include "plugins/host/VQzPluginManifest.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/quick_report/editor/CQR_BuilderListView.h"
#include "reports/quick_report/editor/CQR_BuilderXView.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

namespace {

std::map<int32_t, CQR_BuilderPlugin*>& QrpRegistry() {
  static std::map<int32_t, CQR_BuilderPlugin*> areas;
  return areas;
}

// Program-wide, so that numbers keep counting past the areas that ended.
int32_t gQrpCounter = 0;
DAvoziDorazePackage* gQrpPackage = nullptr;

constexpr int32_t kQrpFirstNumber = 0x70000000, kQrpNumberMask = 0xFFF;

// The area number the host keeps in the block's slot; 0 for none.
int32_t SlotNumber(const QzAreaEventBlock* block) {
  if (!block->areaSlot) return 0;
  const intptr_t value = reinterpret_cast<intptr_t>(*block->areaSlot);
  return value >= INT32_MIN && value <= INT32_MAX ? int32_t(value) : 0;
}

}  // namespace

int32_t VQz_Package::RegisterArea(CQR_BuilderPlugin* frame) {
  if (!frame) return 0;
  auto& areas = QrpRegistry();
  for (const auto& [key, known] : areas)
    if (known == frame) return key;
  for (int32_t tries = 0; tries < kQrpNumberMask; ++tries) {
    gQrpCounter = (gQrpCounter + 1) & kQrpNumberMask;
    if (gQrpCounter == 0) gQrpCounter = 1;
    const int32_t key = kQrpFirstNumber + gQrpCounter;
    if (areas.emplace(key, frame).second) return key;
  }
  return 0;
}

void VQz_Package::RegisterAreaAs(int32_t number, CQR_BuilderPlugin* frame) {
  if (number != 0 && frame) QrpRegistry().emplace(number, frame);
}

CQR_BuilderPlugin* VQz_Package::FindArea(int32_t number) {
  const auto found = QrpRegistry().find(number);
  return found == QrpRegistry().end() ? nullptr : found->second;
}

void VQz_Package::UnregisterArea(int32_t number) { QrpRegistry().erase(number); }

int32_t VQz_Package::CountAreas() { return int32_t(QrpRegistry().size()); }

void VQz_Package::HandleSelector(int32_t selector, void* parameter, int32_t* result) {
  if (selector < 0) return HandleControlSelector(selector, parameter);
  if (!AcceptsSelector(selector)) return;
  CQR_BuilderPlugin* frame = HandleAreaEvent(selector, static_cast<QzAreaEventBlock*>(parameter));
  if (result) *result = frame ? 1 : 0;
}

void VQz_Package::HandleControlSelector(int32_t selector, void* parameter) {
  switch (selector) {
    case -220:
    case -2: return Deinit();
    case -202:
      LeaveNested();
      --fDepth;
      return;
    case -201:
      EnterNested();
      ++fDepth;
      return;
    case -200:
    case -1: Init(); return;
    case -4: return OnSelectorMinus4(parameter);
    case -3: return OnSelectorMinus3(parameter);
    default: return;
  }
}

void VQz_Package::DropStaleCurrent() {
  if (!fCurrent) return;
  for (const auto& [key, frame] : QrpRegistry())
    if (frame == fCurrent) return;
  fCurrent = nullptr;
}

void VQz_Package::SendEvent(CQR_BuilderPlugin* frame, QzAreaEventBlock* block, uint16_t what, int64_t message) {
  const QzAreaEvent kept = *block->event;
  block->event->what = what;
  block->event->message = message;
  frame->HandleAreaEvent(*block);
  *block->event = kept;
}

CQR_BuilderPlugin* VQz_Package::HandleAreaEvent(int32_t, QzAreaEventBlock* block) {
  if (!block || !block->event) return nullptr;
  QzAreaEvent& event = *block->event;
  switch (event.what) {
    case QZ_AREA_CREATE: {
      // The host asks once per area; an area that has its frame already keeps it, and no second
      // editor is made on it.
      if (event.message != 0) return nullptr;
      if (CQR_BuilderPlugin* known = FindArea(SlotNumber(block))) return known;
      auto frame = std::make_unique<CQR_BuilderPlugin>(*block);
      if (frame->GetAreaReference() == 0) return nullptr;
      return DispatchToArea(frame.release(), block);
    }
    case QZ_AREA_CLOSE: {
      CQR_BuilderPlugin* frame = FindArea(SlotNumber(block));
      if (!frame) return nullptr;
      DispatchToArea(frame, block);
      // Only the frames of areas go with their area: a number a method gave elsewhere stays.
      if (!frame->IsStandalone()) {
        if (fCurrent == frame) fCurrent = nullptr;
        delete frame;
        if (block->areaSlot) *block->areaSlot = nullptr;
      }
      return nullptr;
    }
    default: {
      CQR_BuilderPlugin* frame = FindArea(SlotNumber(block));
      return frame ? DispatchToArea(frame, block) : nullptr;
    }
  }
}

CQR_BuilderPlugin* VQz_Package::DispatchToArea(CQR_BuilderPlugin* frame, QzAreaEventBlock* block) {
  DropStaleCurrent();
  QzAreaEvent& event = *block->event;
  switch (event.what) {
    case QZ_AREA_MOUSE_DOWN:
      if (frame != fCurrent) {
        if (fCurrent) SendEvent(fCurrent, block, QZ_AREA_DESELECTED, 0);
        fCurrent = frame;
        SendEvent(frame, block, QZ_AREA_SELECTED, 0);
      }
      break;
    case QZ_AREA_SELECTED:
      if (fCurrent && fCurrent != frame) SendEvent(fCurrent, block, QZ_AREA_DESELECTED, 0);
      if (event.message != 1) fCurrent = frame;
      break;
    case QZ_AREA_DESELECTED:
      if (event.message != 1) fCurrent = nullptr;
      break;
    case 71:
      if (frame == fCurrent) {
        SendEvent(frame, block, QZ_AREA_DESELECTED, 0);
        fCurrent = nullptr;
      }
      break;
    case QZ_AREA_DRAG:
      // May the area take what is dragged over it, there? The frame answers from its own view.
      if (frame->AcceptsDrag(*block)) event.message = QZ_AREA_DRAG_TAKEN;
      break;
    default: break;
  }
  const int32_t number = frame->GetAreaReference();
  frame->HandleAreaEvent(*block);
  CQR_BuilderPlugin* still = FindArea(number);
  if (!still && fCurrent == frame) fCurrent = nullptr;
  return still;
}

// ---- The package of the quick report editor

void DAvoziDorazePackage::Deinit() {
  // Areas still open lose their editor with the plug-in.
  if (CountAreas() > 0) ShowIndexedAlert(0, 14903, 4);
}

CQR_BuilderPlugin* DAvoziDorazePackage::DispatchToArea(CQR_BuilderPlugin* frame, QzAreaEventBlock* block) {
  const QzAreaEvent& event = *block->event;
  if (event.what == QZ_AREA_KEY || event.what == 5) {
    // Tab and enter end the cell being edited and stay with the editor, return too while a cell
    // is edited (the whole message: a character such as U+0109 has a tab's low byte).
    const int64_t key = event.message;
    if (key == 9 || key == 3 || (key == 13 && frame->IsEditingText())) {
      frame->EndTextEdit();
      return frame;
    }
  }
  return VQz_Package::DispatchToArea(frame, block);
}

DAvoziDorazePackage* GetQuickReportPackage() { return gQrpPackage; }

namespace {

// One package for the whole program: every plug-in list (one per database open) holds the same
// one, and the last holder to let it go deletes it. A list dropped without its end selector
// keeps its hold, so the package then lives as long as the program, still one.
int32_t gQrpHolders = 0;

}  // namespace

void QuickReportPluginEntry(int32_t selector, void* parameter, QzHandle* data, int32_t* result) {
  const bool ending = selector == -220 || selector == -2;
  if (data && !*data && (selector == -1 || selector == -200)) {
    if (!gQrpPackage) {
      gQrpPackage = new DAvoziDorazePackage(parameter);
      gQrpPackage->Init();
    }
    ++gQrpHolders;
    *data = gQrpPackage;
    return;
  }
  if (!data || !*data) return;
  if (ending) {
    *data = nullptr;
    if (--gQrpHolders > 0 || !gQrpPackage) return;
    gQrpHolders = 0;
    gQrpPackage->HandleSelector(selector, parameter, result);
    delete gQrpPackage;
    gQrpPackage = nullptr;
    return;
  }
  static_cast<VQz_Package*>(*data)->HandleSelector(selector, parameter, result);
}

namespace {

std::unique_ptr<VQzPluginManifest> QrpDescribe() {
  // Command 1 is the report area.
  static const char* const kManifest = R"json({
    "id": 14900, "name": "Qz Quick Report", "area events": "block",
    "commands": [
      {"syntax": "%Qz Quick Report", "theme": "Quick Report"}
    ]})json";
  auto manifest = std::make_unique<VQzPluginManifest>();
  manifest->ParseText(VString(kManifest));
  return manifest;
}

}  // namespace

void InstallQuickReportPlugin() { AddBuiltInPlugin(QuickReportPluginEntry, false, QrpDescribe); }
