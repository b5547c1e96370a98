#include "design/formwizard/ExternalAreaWindows.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "database/VQzDatabase.h"
#include "design/VFormProperties.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/objects/controls/VFormObject_Plugin.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VWindow.h"
#include "legacy/compat/MacCharset.h"
#include "platform/vuzorere/resources/ResourceManager.h"
#include "plugins/host/IPluginCommandTable.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "resources/VLegacyResourceFile.h"
#include "runtime/LanguageContextServices.h"
#include "platform/fundus/VString.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

const char* const kZoneAreaObjectName = "__zone__";

namespace {

// A plug-in area's display type; it grows with the window both ways.
constexpr sLONG kZonePluginArea = 11;
constexpr uBYTE kZoneGrowsBothWays = 1 | 4;
constexpr uBYTE kZoneObjectFlags = 0x0A;
constexpr sWORD kZoneSize = 400;

std::vector<uBYTE> BuildZoneForm(bool& outBuilt) {
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->AddPage();  // page 0
  document->AddPage();  // page 1, current
  auto* area = new VarObject(document);
  area->drawingSpec.Reset();
  area->bounds = LegacyRect{0, 0, kZoneSize, kZoneSize};
  area->SetDisplayType(kZonePluginArea, false);
  area->SetFormatString(VString("zone"));
  area->variableName = VString("zone");
  area->name = VString(kZoneAreaObjectName);
  area->resizeFlags = kZoneGrowsBothWays;
  area->SetPackedFlags(kZoneObjectFlags);
  document->AppendObject(area);
  // It follows its window: the window's size is the area's, no fixed width or height.
  VFormProperties& properties = document->GetProperties();
  properties.option[1] = 1;
  properties.option[2] = properties.option[3] = 0;
  properties.formHorizontalSize = properties.formVerticalSize = 0;
  std::vector<uBYTE> layout;
  outBuilt = document->Save(layout, true);
  document->Release();
  return layout;
}

struct ExternalAreaWindow {
  saisierec* controller;
  std::uintptr_t areaData;
};

std::vector<ExternalAreaWindow>& ExternalAreaWindows() {
  static std::vector<ExternalAreaWindow> windows;
  return windows;
}

}  // namespace

const std::vector<uBYTE>* GetZoneForm() {
  static bool built = false;
  static const std::vector<uBYTE> zone = BuildZoneForm(built);
  return built ? &zone : nullptr;
}

void MarkExternalAreaWindow(saisierec* controller, std::uintptr_t areaData) {
  if (!controller) return;
  ForgetExternalAreaWindow(controller);
  ExternalAreaWindows().push_back({controller, areaData});
}

void ForgetExternalAreaWindow(saisierec* controller) {
  auto& windows = ExternalAreaWindows();
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [controller](const ExternalAreaWindow& w) { return w.controller == controller; }),
                windows.end());
}

saisierec* FindExternalAreaWindow(std::uintptr_t areaData) {
  const sLONG process = CurrentProcessNumber();
  const auto& windows = ExternalAreaWindows();
  // In the order the process's windows opened; only its own open ones.
  for (saisierec* controller : GetProcessControllers(process)) {
    if (controller->ownerProcess != process) continue;
    const auto it = std::find_if(windows.begin(), windows.end(), [controller](const ExternalAreaWindow& w) {
      return w.controller == controller;
    });
    if (it != windows.end() && it->areaData == areaData) return controller;
  }
  return nullptr;
}

sLONG FindExternalAreaWindowReference(std::uintptr_t areaData) {
  saisierec* controller = FindExternalAreaWindow(areaData);
  return controller ? controller->GetNativeWindow() : 0;
}

namespace {

VFormObject_Plugin* ZoneAreaOf(VFormContext& form) {
  VObjectRecord* record = form.FindObjectRecordByName(VString(kZoneAreaObjectName));
  return record ? dynamic_cast<VFormObject_Plugin*>(record->object) : nullptr;
}

}  // namespace

bool PluginWindowResourceMissing(const VQzPlugin& plugin, sWORD areaID) {
  constexpr OsType kWindowResource = MakeOsType('W', 'N', 'V', 'S');
  if (!plugin.fResources || plugin.fResourceFile == -1) return vuzorere::GetResource(kWindowResource, areaID) == nullptr;
  const sWORD previous = VLegacyResourceFile::CurResFile();
  VLegacyResourceFile::UseResFile(plugin.fResourceFile);
  std::vector<uBYTE> bytes;
  const bool found = plugin.fResources->GetResource(kWindowResource, areaID, bytes);
  VLegacyResourceFile::UseResFile(previous);
  return !found;
}

sLONG ExternalAreaWindowOptions(sLONG command, sLONG options) {
  const PluginCommandEntry* entry = VQzPluginHost::Get().GetEntry(command);
  VQzPluginList* list = GetHostPluginList();
  const VQzPlugin* plugin = entry && list ? list->GetPlugin(entry->pluginIndex) : nullptr;
  // A command of no loaded plug-in has no resources of its own either.
  const bool missing = plugin ? PluginWindowResourceMissing(*plugin, entry->commandNumber) : true;
  return options | (missing ? 14 : 12);
}

VFormObject_Plugin* OpenExternalAreaWindow(const VString& areaName, const std::array<sWORD, 4>& rect,
                                           const VString& title, const ExternalWindowStyle& style,
                                           saisierec** outController, const VRect* placement) {
  if (outController) *outController = nullptr;
  const IPluginCommandTable* commands = InstalledPluginCommandTable();
  const sLONG command = commands && !areaName.IsEmpty() ? commands->FindAreaCommandByName(areaName) : 0;
  if (command <= 0) return nullptr;
  const std::vector<uBYTE>* zone = GetZoneForm();
  if (!zone) return nullptr;
  std::string format;
  if (!VStringToMacBytes(areaName, format) || format.size() > 255) return nullptr;
  VDBLanguageContext* language = GetCurrentLanguageContext();
  FormLayoutSource source;
  source.layout = zone;
  source.title = title;
  source.documentWindow = !IsDialogWindowStyle(style);
  source.windowOptions = ExternalAreaWindowOptions(command, style.options);
  if (rect[2] > rect[0] && rect[3] > rect[1]) {
    source.bounds[0] = rect[0], source.bounds[1] = rect[1], source.bounds[2] = rect[2] - rect[0],
    source.bounds[3] = rect[3] - rect[1];
  } else if (placement && placement->GetWidth() > 0 && placement->GetHeight() > 0) {
    source.placement[0] = sLONG(placement->GetX()), source.placement[1] = sLONG(placement->GetY());
    source.placement[2] = sLONG(placement->GetWidth()), source.placement[3] = sLONG(placement->GetHeight());
  }
  // The area is bound to the requested kind before its objects start, and laid out at the size
  // asked for: it grows with its window from there, and the window may take that size.
  const sLONG* size = source.bounds[2] > 0 ? source.bounds : source.placement;
  const sWORD width = sWORD(size[2]), height = sWORD(size[3]);
  source.prepare = [format, width, height](VFormContext& form, saisierec&) {
    VObjectRecord* record = form.FindObjectRecordByName(VString(kZoneAreaObjectName));
    auto* active = dynamic_cast<VActiveObjectRecord*>(record);
    if (!active || active->controlKind != 11) return false;
    if (auto* zone = dynamic_cast<VFormObject_Plugin*>(active->object)) zone->SetInExternalWindow(true);
    active->format[0] = uBYTE(format.size());
    std::copy(format.begin(), format.end(), active->format + 1);
    if (width > 0 && height > 0) {
      active->bounds = LegacyRect{0, 0, height, width};
      if (auto* object = dynamic_cast<VFormObject*>(active->object)) object->SetBounds(active->bounds, false);
    }
    return true;
  };
  source.closed = [](saisierec& controller) { ForgetExternalAreaWindow(&controller); };
  saisierec* controller = OpenLayoutModeless(VQzDatabase::GetCurrentDatabase(), language, source);
  if (!controller) return nullptr;
  VFormObject_Plugin* area = controller->GetFormContext() ? ZoneAreaOf(*controller->GetFormContext()) : nullptr;
  const sLONG data = area && area->IsInitialised() ? area->GetAreaReference() : 0;
  if (data == 0 || data == -2) {
    EndFormWindow(controller);
    FinishIfEnded(controller);
    return nullptr;
  }
  MarkExternalAreaWindow(controller, std::uintptr_t(data));
  if (outController) *outController = controller;
  return area;
}

std::uintptr_t OpenExternalAreaWindowData(const VString& areaName, const std::array<sWORD, 4>& rect,
                                          const VString& title) {
  VFormObject_Plugin* area = OpenExternalAreaWindow(areaName, rect, title);
  return area ? std::uintptr_t(area->GetAreaReference()) : 0;
}

sLONG OpenExternalAreaWindowReference(const VString& areaName, const std::array<sWORD, 4>& rect, const VString& title,
                                      const ExternalWindowStyle& style) {
  saisierec* controller = nullptr;
  if (!OpenExternalAreaWindow(areaName, rect, title, style, &controller) || !controller) return 0;
  return sLONG(controller->GetNativeWindow());
}

bool ShowPluginAreaAlone(VFormObject_Plugin* formObject) {
  saisierec* owner = formObject ? formObject->GetInputController() : nullptr;
  VFormContext* ownerForm = formObject ? formObject->GetFormContext() : nullptr;
  const std::vector<uBYTE>* zone = GetZoneForm();
  if (!owner || !ownerForm || !zone || owner->GetNativeWindow() == 0 || !formObject->IsInitialised()) return false;
  VWindow window = VWindow::FindByNativeWindow(WindowID(owner->GetNativeWindow()));
  if (window.IsNull()) return false;
  VString name;
  formObject->GetName(name);
  const VRect content = window.GetContentRect();
  const auto* ownRecord = dynamic_cast<const VActiveObjectRecord*>(formObject->GetRecord());

  FormLayoutSource source;
  source.layout = zone;
  source.title = window.GetTitle();
  source.hostWindow = owner->GetNativeWindow();
  VFormObject_Plugin* alone = nullptr;
  // Before its objects start, the zone's area becomes the form's: the same kind, the window's size.
  source.prepare = [&](VFormContext& form, saisierec&) {
    VObjectRecord* record = form.FindObjectRecordByName(VString(kZoneAreaObjectName));
    auto* active = dynamic_cast<VActiveObjectRecord*>(record);
    alone = active ? dynamic_cast<VFormObject_Plugin*>(active->object) : nullptr;
    if (!alone || active->controlKind != 11) return false;
    if (ownRecord) std::copy(std::begin(ownRecord->format), std::end(ownRecord->format), active->format);
    alone->SetBounds(LegacyRect{0, 0, sWORD(content.GetHeight()), sWORD(content.GetWidth())}, false);
    alone->TakeOverArea(*formObject);
    return true;
  };
  // Given back before the zone form closes: its plug-in is not told the area ends.
  source.closed = [&](saisierec&) {
    if (alone) formObject->TakeOverArea(*alone);
  };
  owner->SetTrackingObject(nullptr);
  const bool wasSuspended = std::exchange(owner->suspended, true);
  RunLayoutModal(ownerForm->GetDatabase(), owner->GetLanguageContext(), source);
  owner->suspended = wasSuspended;
  // The form again, laid out for the window as it is now (it may have been resized meanwhile),
  // its area redrawn.
  VObjectRecord* again = ownerForm->FindObjectRecordByName(name);
  owner->CheckWindowSize(true, false);
  if (auto* object = again ? dynamic_cast<VFormObject*>(again->object) : nullptr) object->Invalidate(true, false);
  window.Invalidate();
  window.Update();
  return true;
}
