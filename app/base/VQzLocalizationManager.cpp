#include "app/base/VQzLocalizationManager.h"

using nexa::sLONG;
using nexa::VString;

namespace {
VQzLocalizationManager* gApplicationManager = nullptr;
}

bool VQzLocalizationManager::GetIndexedString(sLONG listID, sLONG index, VString& out) const {
  auto it = fIndexed.find({listID, index});
  if (it == fIndexed.end()) return false;
  out = it->second;
  return true;
}

bool VQzLocalizationManager::LocalizeKey(const VString& key, VString& out) const {
  auto it = fKeyed.find(key.ToU16());
  if (it == fKeyed.end()) return false;
  out = it->second;
  return true;
}

void VQzLocalizationManager::SetIndexedString(sLONG listID, sLONG index, const VString& text) {
  fIndexed[{listID, index}] = text;
}

void VQzLocalizationManager::SetKeyedString(const VString& key, const VString& text) { fKeyed[key.ToU16()] = text; }

VQzLocalizationManager* VQzLocalizationManager::GetApplicationManager() { return gApplicationManager; }

void VQzLocalizationManager::SetApplicationManager(VQzLocalizationManager* manager) {
  if (manager == gApplicationManager) return;
  if (manager) manager->Retain();
  VQzLocalizationManager* previous = gApplicationManager;
  gApplicationManager = manager;
  if (previous) previous->Release();
}

void GetIndexedStringOrRef(sLONG listID, sLONG index, VString& out) {
  out.Clear();
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
    manager->GetIndexedString(listID, index, out);
  if (out.IsEmpty()) {
    out = "STR# ";
    out.AppendLong(listID).AppendCString(",").AppendLong(index);
  }
}

void GetLocalizedStringByKeyString(const VString& key, VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  if (!manager || !manager->LocalizeKey(key, out)) out = key;
}
