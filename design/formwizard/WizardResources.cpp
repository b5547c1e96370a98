#include "design/formwizard/WizardResources.h"

#include <cstring>
#include <filesystem>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

VResourceChain* gWRChosenChain = nullptr;
// The dialog database whose chain got the wizard's file, so that a new dialog database gets it too.
VQzDatabase* gWRPreparedDialogs = nullptr;

}  // namespace

std::string WizardResourceFileOf(const std::string& dialogStructure) {
  return std::filesystem::path(dialogStructure).replace_extension(".RSR").string();
}

VResourceChain* GetBuiltInResources() {
  if (gWRChosenChain) return gWRChosenChain;
  VQzDatabase* dialogs = GetDialogDatabase();
  VResourceChain* chain = dialogs ? dialogs->GetResourceChain() : nullptr;
  if (!chain) return nullptr;
  if (gWRPreparedDialogs != dialogs) {
    gWRPreparedDialogs = dialogs;
    const std::string path = WizardResourceFileOf(dialogs->GetStructureFile().ToUTF8());
    const sWORD open = VLegacyResourceFile::FindOpenPath(path);
    if (open != -1) {
      chain->AddResourceFile(open, false);
    } else {
      VRefPtr<VLegacyResourceFile> file;
      // Without the file the built-in records are missing: every lookup then fails on its own.
      if (VLegacyResourceFile::Open(path, file) == 0) chain->AddResourceFile(file.Get());
    }
  }
  return chain;
}

void SetBuiltInResources(VResourceChain* chain) { gWRChosenChain = chain; }

bool GetBuiltInResource(OsType type, sLONG id, std::vector<uBYTE>& out, VString* outName) {
  out.clear();
  VResourceChain* chain = GetBuiltInResources();
  return chain && chain->GetResource(type, id, out, outName);
}

VQzDatabase* GetWizardHostDatabase() {
  VQzDatabase* current = VQzDatabase::GetCurrentDatabase();
  return current ? current->GetHostDatabase() : nullptr;
}

CPseudoResContainer* GetUserResources() {
  VQzDatabase* host = GetWizardHostDatabase();
  CPseudoResManager* manager = host ? host->GetPseudoResourceManager() : nullptr;
  return manager ? manager->GetMainContainer() : nullptr;
}

bool UserResourcesWritable() {
  CPseudoResContainer* store = GetUserResources();
  return store && !store->IsReadOnly();
}

bool GetUserResource(OsType type, sLONG id, std::vector<uBYTE>& out) {
  out.clear();
  CPseudoResContainer* store = GetUserResources();
  if (!store || !store->HasResource(type, id)) return false;
  bool swap = false;
  // The records mix words and strings: one written in the other byte order cannot be read.
  if (store->GetResourceData(type, id, out, &swap) != 0 || swap) {
    out.clear();
    return false;
  }
  return true;
}

bool HasUserResource(OsType type, sLONG id) {
  CPseudoResContainer* store = GetUserResources();
  return store && store->HasResource(type, id);
}

sWORD PutUserResource(OsType type, sLONG id, const std::vector<uBYTE>& data, const VString* name) {
  CPseudoResContainer* store = GetUserResources();
  if (!store || store->IsReadOnly()) return -1;
  return store->WriteResource(type, id, data.data(), data.size(), name);
}

sWORD RemoveUserResource(OsType type, sLONG id) {
  CPseudoResContainer* store = GetUserResources();
  if (!store || store->IsReadOnly()) return -1;
  return store->RemoveResource(type, id);
}

sLONG UniqueUserResourceID(OsType type) {
  CPseudoResContainer* store = GetUserResources();
  return store && !store->IsReadOnly() ? store->UniqueID(type) : 0;
}

sWORD GetRecordWord(const std::vector<uBYTE>& record, size_t at) {
  sWORD v = 0;
  if (at + 2 <= record.size()) std::memcpy(&v, record.data() + at, 2);
  return v;
}

void SetRecordWord(std::vector<uBYTE>& record, size_t at, sWORD value) {
  if (record.size() < at + 2) record.resize(at + 2, 0);
  std::memcpy(record.data() + at, &value, 2);
}

bool GetRecordString(const std::vector<uBYTE>& record, size_t at, size_t size, VString& out) {
  out.Clear();
  if (at >= record.size()) return false;
  const size_t length = record[at];
  if (length + 1 > size || at + 1 + length > record.size()) return false;
  return MacStringToVString(record.data() + at + 1, sLONG(length), out);
}

void SetRecordString(std::vector<uBYTE>& record, size_t at, size_t size, const VString& text) {
  if (record.size() < at + size) record.resize(at + size, 0);
  uint8_t pstring[256] = {0};
  VStringToMacString(text, pstring, sLONG(size < 256 ? size : 256));
  std::memset(record.data() + at, 0, size);
  std::memcpy(record.data() + at, pstring, size_t(pstring[0]) + 1);
}

VString CutToStoredName(const VString& name) {
  if (name.GetLength() <= kStoredNameLength) return name;
  size_t keep = size_t(kStoredNameLength);
  const char16_t last = name.View()[keep - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --keep;  // never half a character
  return VString(name.View().substr(0, keep));
}
