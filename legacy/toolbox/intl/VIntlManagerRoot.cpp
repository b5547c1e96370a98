#include "legacy/toolbox/intl/VIntlManagerRoot.h"

#include "legacy/toolbox/intl/VIntlConverterData.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/intl/VUnicodeTableDelegate.h"

namespace oldbox {

VIntlManagerRoot* VIntlManagerRoot::sRoot = nullptr;

namespace {
VIntlMgr* gDefaultIntlMgr = nullptr;
}  // namespace

VIntlManagerRoot::VIntlManagerRoot(sLONG language, IEngineDelegate* delegate) {
  sRoot = this;
  fDefault = new VIntlMgr;
  if (fDefault->Init(language, delegate) == kIntlTablesMissing) fDefault->Init(1033, delegate);
  fRegistry[0] = fDefault;
  fDefault->Retain();
}

VIntlManagerRoot::~VIntlManagerRoot() {
  for (VIntlConverterData*& data : fConverters) {
    if (data) data->Release();
    data = nullptr;
  }
  if (fCurrent) fCurrent->Release();
  if (fDefault) fDefault->Release();
  for (auto& [language, manager] : fRegistry) manager->Release();
  fRegistry.clear();
  if (sRoot == this) sRoot = nullptr;
}

VIntlMgr* VIntlManagerRoot::GetIntlMgr(sLONG language, IEngineDelegate* delegate) {
  auto found = fRegistry.find(language);
  if (found != fRegistry.end()) {
    found->second->Retain();
    return found->second;
  }
  auto* manager = new VIntlMgr;
  if (manager->Init(language, delegate) == kIntlTablesMissing) manager->Init(fDefault->GetLanguage(), delegate);
  fRegistry[language] = manager;
  manager->Retain();
  return manager;
}

VIntlMgr* VIntlManagerRoot::FindIntlMgr(sLONG language) {
  auto found = fRegistry.find(language);
  if (found == fRegistry.end()) return nullptr;
  found->second->Retain();
  return found->second;
}

VIntlConverterData* VIntlManagerRoot::GetConverterData(sLONG script, IEngineDelegate* delegate) {
  if (script < 0 || script >= kScriptCount) return nullptr;
  if (!fConverters[script]) {
    if (!delegate) delegate = VEngine::GetEngineDelegate();
    // Without a host, the tables come from ICU, built as the table generator builds them.
    if (!delegate) delegate = VUnicodeTableDelegate::Get();
    VConverterDescriptor descriptor;
    if (!delegate->GetConverterTables(script, &descriptor)) return nullptr;
    fConverters[script] = new VIntlConverterData(script, descriptor);
  }
  fConverters[script]->Retain();
  return fConverters[script];
}

bool VIntlManagerRoot::SetCurrentLanguage(sLONG language, bool) {
  VIntlMgr* manager = GetIntlMgr(language, nullptr);
  if (!manager) return false;
  if (fCurrent) fCurrent->Release();
  fCurrent = manager;
  return fKeyboard.SelectKeyboard(language);
}

void VIntlManagerRoot::StartKeyboard() {
  fKeyboard.LoadSettings();
  SetCurrentLanguage(0, false);
}

VIntlMgr* VIntlManagerRoot::GetCurrentIntlMgr() {
  if (fCurrent) fCurrent->Retain();
  return fCurrent;
}

bool VIntlManagerRoot::IsDoubleByte(sLONG language) {
  VIntlMgr* manager = GetIntlMgr(language, nullptr);
  bool doubleByte = manager->GetConverterData() && manager->GetConverterData()->GetCharSize() == 2;
  manager->Release();
  return doubleByte;
}

bool VIntlManagerRoot::GetLanguageCode(VString& out) { return GetLanguageCodeText(fDefault->GetLanguage(), out); }
bool VIntlManagerRoot::GetLanguageName(VString& out) { return GetLanguageNameText(fDefault->GetLanguage(), out); }

VIntlMgr* InitIntlManager(sLONG language, IEngineDelegate* delegate) {
  if (!VIntlManagerRoot::Get()) new VIntlManagerRoot(language, delegate);
  if (!gDefaultIntlMgr) gDefaultIntlMgr = VIntlManagerRoot::Get()->GetIntlMgr(0, nullptr);
  return gDefaultIntlMgr;
}

void DeinitIntlManager() {
  if (gDefaultIntlMgr) gDefaultIntlMgr->Release();
  gDefaultIntlMgr = nullptr;
  delete VIntlManagerRoot::Get();
}

VIntlMgr* GetDefaultIntlMgr() { return gDefaultIntlMgr; }

VIntlMgr* GetIntlMgrForLanguage(sLONG language) {
  VIntlManagerRoot* root = VIntlManagerRoot::Get();
  return root ? root->GetIntlMgr(language, nullptr) : nullptr;
}

VIntlMgr* GetCurrentIntlManager() {
  VIntlManagerRoot* root = VIntlManagerRoot::Get();
  return root ? root->GetCurrentIntlMgr() : nullptr;
}

bool IsComplexScriptLanguage(sLONG language) {
  VIntlMgr* manager = GetIntlMgrForLanguage(language);
  if (!manager) return false;
  bool complex = manager->IsComplexScript();
  manager->Release();
  return complex;
}

bool IsRightToLeftLanguage(sLONG language) {
  VIntlMgr* manager = GetIntlMgrForLanguage(language);
  if (!manager) return false;
  bool rightToLeft = manager->IsRightToLeft();
  manager->Release();
  return rightToLeft;
}

bool IsDoubleByteLanguage(sLONG language) {
  VIntlManagerRoot* root = VIntlManagerRoot::Get();
  return root && root->IsDoubleByte(language);
}

}  // namespace oldbox
