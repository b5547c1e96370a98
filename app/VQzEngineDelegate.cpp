#include "app/VQzEngineDelegate.h"

#include "app/base/VQzLocalizationManager.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/intl/VUnicodeTableDelegate.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "resources/VQzResourceFile.h"
#include "runtime/QzProcessAPI.h"

namespace {
VQzEngineDelegate* gEngineDelegate = nullptr;
}  // namespace

VQzEngineDelegate::VQzEngineDelegate() = default;
VQzEngineDelegate::~VQzEngineDelegate() = default;

void VQzEngineDelegate::SetResourceFile(VQzResourceFile* file) { fResourceFile.reset(file); }

void VQzEngineDelegate::ReleaseHeldResources() {
  if (fResourceFile) fResourceFile->ReleaseAll();
}

oldbox::VResourceFile* VQzEngineDelegate::GetResourceFile() { return fResourceFile.get(); }

bool VQzEngineDelegate::GetConverterTables(oldbox::sLONG script, oldbox::VConverterDescriptor* outDescriptor) {
  return oldbox::VUnicodeTableDelegate::Get()->GetConverterTables(script, outDescriptor);
}

oldbox::sLONG VQzEngineDelegate::GetVersion() { return kPluginHostVersion; }

void VQzEngineDelegate::YieldIfDue() { YieldToSchedulerIfDue(); }

void VQzEngineDelegate::Yield() { YieldToScheduler(); }

oldbox::sLONG VQzEngineDelegate::GetCurrentProcess() { return CurrentProcessNumber(); }

bool VQzEngineDelegate::GetIndexedString(oldbox::sLONG listId, oldbox::sLONG index, oldbox::VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  nexa::VString text;
  if (!manager || !manager->GetIndexedString(listId, index, text)) return false;
  VStringToOldString(text, out);
  return true;
}

bool VQzEngineDelegate::LocalizeKey(const oldbox::VString& key, oldbox::VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  nexa::VString hostKey, text;
  OldStringToVString(key, hostKey);
  if (!manager || !manager->LocalizeKey(hostKey, text)) return false;
  VStringToOldString(text, out);
  return true;
}

void InstallEngineDelegate(VQzResourceFile* file) {
  if (gEngineDelegate) return;
  gEngineDelegate = new VQzEngineDelegate;
  gEngineDelegate->SetResourceFile(file);
}

VQzEngineDelegate* GetEngineDelegate() { return gEngineDelegate; }

void RemoveEngineDelegate() {
  delete gEngineDelegate;
  gEngineDelegate = nullptr;
}
