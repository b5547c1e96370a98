#include "app/VQzEngineDelegate.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/QzLegacyToolbox.h"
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
  if (script < 0 || script >= oldbox::kScriptCount) return false;
  if (!fTablesRead[script] && !fTableFolder.empty()) {
    fTablesRead[script] = true;
    char name[24];
    std::snprintf(name, sizeof name, "/Script%02d.ucvt", int(script));
    std::ifstream in(fTableFolder + name, std::ios::binary);
    if (in.is_open()) {
      const std::vector<oldbox::uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto tables = std::make_unique<oldbox::VConverterTables>();
      if (oldbox::ReadConverterTableFile(bytes, script, *tables)) {
        fTables[script] = std::move(tables);
      } else {
        // A damaged file is an error to see, not to hide behind tables built here: the
        // language manager falls back to English.
        std::fprintf(stderr, "qzdeskrun: the table file %s%s is refused (cut short, or another magic, script or size)\n",
                     fTableFolder.c_str(), name);
        fTablesRefused[script] = true;
      }
    }
  }
  if (fTablesRefused[script]) return false;
  if (fTables[script]) {
    *outDescriptor = fTables[script]->GetDescriptor();
    return true;
  }
  return oldbox::VUnicodeTableDelegate::Get()->GetConverterTables(script, outDescriptor);
}

oldbox::VHandle VQzEngineDelegate::GetKeyboardMapping() { return NewKeyboardMappingRecord(fKeyboardMappingFile); }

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
