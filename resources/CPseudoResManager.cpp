#include "resources/CPseudoResManager.h"

#include <algorithm>

#include "resources/QzResourceTypes.h"

using namespace nexa;

CPseudoResManager::CPseudoResManager() = default;
CPseudoResManager::~CPseudoResManager() = default;

VRefPtr<CPseudoResContainer> CPseudoResManager::OpenDBQz(const VString&, CDBQzBase* base, bool readOnly) {
  if (!base || base->IsClosed()) return nullptr;
  return VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResContainer(base, readOnly || !base->IsStructureWritable()));
}

void CPseudoResManager::AddContainer(CPseudoResContainer* container) {
  if (!container) return;
  for (const auto& c : fContainers)
    if (c.Get() == container) return;
  fContainers.emplace_back(container);
  CDBQzBase::NoteResourceChange();
}

void CPseudoResManager::SetMainContainer(CPseudoResContainer* container) {
  if (!container) return;
  auto it = std::find_if(fContainers.begin(), fContainers.end(), [&](const auto& c) { return c.Get() == container; });
  VRefPtr<CPseudoResContainer> keep(container);
  if (it != fContainers.end()) fContainers.erase(it);
  fContainers.insert(fContainers.begin(), keep);
  CDBQzBase::NoteResourceChange();
}

CPseudoResContainer* CPseudoResManager::GetMainContainer() const {
  return fContainers.empty() ? nullptr : fContainers.front().Get();
}

void CPseudoResManager::CloseAll(bool closeFlag) {
  for (auto& c : fContainers) c->Close(closeFlag);
  fContainers.clear();
  CDBQzBase::NoteResourceChange();
}

bool CPseudoResManager::GetResource(OsType type, sLONG id, std::vector<uBYTE>& out, sWORD* outError,
                                    VString* outName) const {
  sWORD err = kResErr_NotFound;
  for (const auto& c : fContainers) {
    sWORD e = c->GetResource(type, id, out, outName);
    if (e == 0) {
      if (outError) *outError = 0;
      return true;
    }
    if (e != kResErr_NotFound) err = e;
  }
  out.clear();
  if (outError) *outError = err;
  return false;
}

sWORD CPseudoResManager::WriteResource(OsType type, sLONG id, const void* data, size_t size, const VString* name) {
  CPseudoResContainer* main = GetMainContainer();
  return main ? main->WriteResource(type, id, data, size, name) : kResErr_Refused;
}

sWORD CPseudoResManager::RemoveResource(OsType type, sLONG id) {
  CPseudoResContainer* main = GetMainContainer();
  return main ? main->RemoveResource(type, id) : kResErr_NotFound;
}

sWORD CPseudoResManager::SetResourceName(OsType type, sLONG id, const VString& name) {
  CPseudoResContainer* main = GetMainContainer();
  return main ? main->SetResourceName(type, id, name) : kResErr_NotFound;
}

sLONG8 CPseudoResManager::GetResourceStamp(OsType type, sLONG id, const CPseudoResContainer** outContainer) const {
  for (const auto& c : fContainers) {
    if (sLONG8 stamp = c->GetResourceStamp(type, id)) {
      if (outContainer) *outContainer = c.Get();
      return stamp;
    }
  }
  if (outContainer) *outContainer = nullptr;
  return -3;
}
