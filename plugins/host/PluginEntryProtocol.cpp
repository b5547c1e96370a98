#include "plugins/host/PluginEntryProtocol.h"

#include <exception>
#include <iostream>
#include <map>
#include <string>

#include "app/base/taskuser.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "resources/VLegacyResourceFile.h"
#include "runtime/QzErrorReporting.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// The text key ("ERR_PLUG_7") of a call that the plug-in's own exception ended.
constexpr sLONG kPluginErrorThrown = 7;

nexa::sWORD gCurrentPlugin = 0;
std::map<const void*, VQzPluginContext*> gContexts;  // by process record

// Around a call: the current plug-in value, and the plug-in's resource file as the current one
// (so that what the plug-in or the toolbox reads for it comes from its own file first).
class StCurrentPlugin {
 public:
  StCurrentPlugin(sWORD value, sWORD resourceFile) : fSaved(gCurrentPlugin), fSavedFile(VLegacyResourceFile::CurResFile()) {
    gCurrentPlugin = value;
    if (resourceFile != -1) VLegacyResourceFile::UseResFile(resourceFile);
  }
  ~StCurrentPlugin() {
    gCurrentPlugin = fSaved;
    VLegacyResourceFile::UseResFile(fSavedFile);
  }

 private:
  sWORD fSaved;
  sWORD fSavedFile;
};

// The entry, with nothing thrown let through: a plug-in built in C++ that lets an exception out
// must not unwind the host's frames. False when it threw, with what it said in `thrown`.
bool CallEntry(VQzPlugin& plugin, sLONG selector, void* parameters, int32_t* result, std::string* thrown = nullptr) {
  QzPluginEntryProc entry = plugin.fEntry;
  if (!entry) return true;
  try {
    entry(int32_t(selector), parameters, &plugin.fData, result);
    return true;
  } catch (const std::exception& e) {
    if (thrown) *thrown = e.what();
  } catch (...) {
    if (thrown) *thrown = "an exception that is not a std::exception";
  }
  *result = -1;
  return false;
}

// What an error shows in parentheses after the plug-in's name: its version, then why it failed.
nexa::VString DetailWithReason(const VQzPlugin& plugin, const nexa::VString& reason) {
  nexa::VString detail = plugin.fVersion;
  if (!detail.IsEmpty() && !reason.IsEmpty()) detail.AppendCString(", ");
  detail.AppendString(reason);
  return detail;
}

VDBLanguageContext* CurrentLanguageContext() {
  taskuser* record = GetCurrentTaskUser();
  return record && !record->IsEnded() ? record->GetLanguageContext() : nullptr;
}

}  // namespace

VQzPluginContext::VQzPluginContext(sLONG pluginIndex, VDBLanguageContext* context, calcblock* block)
    : fPluginIndex(pluginIndex), fContext(context), fBlock(block) {
  taskuser* record = GetCurrentTaskUser();
  if (record && record->IsEnded()) return;
  fOwner = record;
  fPrevious = gContexts[fOwner];
  gContexts[fOwner] = this;
  fInstalled = true;
}

VQzPluginContext::~VQzPluginContext() {
  if (!fInstalled) return;
  if (fPrevious) gContexts[fOwner] = fPrevious;
  else gContexts.erase(fOwner);
}

VQzPluginContext* VQzPluginContext::GetCurrent() {
  auto it = gContexts.find(GetCurrentTaskUser());
  return it == gContexts.end() ? nullptr : it->second;
}

sWORD GetCurrentPluginValue() { return gCurrentPlugin; }

sLONG CallPluginEntry(sLONG selector, sLONG index, sLONG value) {
  sLONG result = -1;
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(index) : nullptr;
  if (!plugin) return result;
  bool gate = selector == -1 || plugin->fInitialised;
  if (selector == -3 || selector == -4) gate = gate && plugin->Has(VQzPlugin::kCapB);
  const bool called = (plugin->fLoaded && gate) || ((selector == -1 || selector == -2) && plugin->fEntry);
  if (!called) return result;
  VQzPluginContext context(index, CurrentLanguageContext(), nullptr);
  StCurrentPlugin current(plugin->fID, plugin->fResourceFile);
  plugin->fInitialised = true;
  QzInitBlock init{};
  void* parameters = nullptr;
  if (selector == -1) {
    init.hostVersion = kPluginHostVersion;
    init.size = sizeof(QzInitBlock);
    init.three = 3;
    init.hostCallback = PluginHostCallback;
    init.apiVersion = 0;
    init.entryPoint = PluginEntryPoint;
    init.index = int32_t(index);
    parameters = &init;
  } else if (selector == -3 || selector == -4) {
    parameters = reinterpret_cast<void*>(intptr_t(value));
  }
  int32_t answer = -1;
  CallEntry(*plugin, selector, parameters, &answer);
  if (selector == -1) plugin->SetCapabilitiesFromVersion(init.apiVersion);
  if (answer != -1) result = answer;
  return result;
}

sLONG BroadcastToPlugins(sLONG selector, sLONG index, sLONG value) {
  if (!ArePluginsEnabled() && index == 0) return 0;
  VQzPluginList* list = GetHostPluginList();
  if (!list) return -1;
  // The list is held for the broadcast: a plug-in's call may not free it under us.
  nexa::VRefPtr<VQzPluginList> hold(list);
  sLONG result = -1;
  const sLONG first = index == 0 ? 1 : index, last = index == 0 ? list->CountPlugins() : index;
  auto one = [&](sLONG i) {
    sLONG r = CallPluginEntry(selector, i, value);
    if (r != -1) result = r;
  };
  if (selector == -2)
    for (sLONG i = last; i >= first; --i) one(i);
  else
    for (sLONG i = first; i <= last; ++i) one(i);
  return result;
}

bool CallPlugin(calcblock* block, sLONG index, sLONG selector, void* parameters, int32_t* result, bool quiet) {
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(index) : nullptr;
  if (!plugin || !plugin->fLoaded || !plugin->fEntry) {
    if (!quiet) {
      QzPluginErrorFacts facts;
      if (plugin) {
        facts.ok = plugin->fLoaded;
        facts.errorNumber = plugin->fStatus;
        facts.name = plugin->fName;
        facts.detail = DetailWithReason(*plugin, plugin->fLoadProblem);
      }
      ReportPluginError(block, 100, -9949, facts);
    }
    return false;
  }
  nexa::VRefPtr<VQzPluginList> hold(list);
  StCurrentPlugin current(plugin->fResourceListID, plugin->fResourceFile);
  VDBLanguageContext* context = block ? block->GetLanguageContext() : nullptr;
  VQzPluginContext pluginContext(index, context, block);
  int32_t scratch = -1;
  std::string thrown;
  if (CallEntry(*plugin, selector, parameters, result ? result : &scratch, &thrown)) return true;
  // The call ends with an error: what the plug-in left in its parameters is not taken.
  QzPluginErrorFacts facts;
  facts.ok = false;
  facts.errorNumber = kPluginErrorThrown;
  facts.name = plugin->fName;
  nexa::VString reason;
  reason.FromUTF8((plugin->fPath.empty() ? std::string("its code") : plugin->fPath.string()) +
                  " threw an exception: " + thrown);
  facts.detail = DetailWithReason(*plugin, reason);
  if (quiet) std::cerr << "qzdeskrun: plug-in " << plugin->fName.ToUTF8() << ": " << reason.ToUTF8() << "\n";
  else
    ReportPluginError(block, 100, -9949, facts);
  return false;
}

bool CallPluginCommandByIndex(calcblock* block, sLONG globalCommand, void* parameters, int32_t* result, bool quiet) {
  const PluginCommandEntry* e = VQzPluginHost::Get().GetEntry(globalCommand);
  if (!e) return false;
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(e->pluginIndex) : nullptr;
  if (!plugin) return false;
  return CallPlugin(block, e->pluginIndex, e->commandNumber, parameters, result, quiet);
}
