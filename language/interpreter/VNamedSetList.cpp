#include "language/interpreter/VNamedSetList.h"

#include <algorithm>

namespace {

using Entries = std::map<std::u16string, nexa::VRefPtr<nexa::VRefCountable>>;

// True when the name is new.
bool Put(Entries& entries, const nexa::VString& name, nexa::VRefCountable* entry) {
  auto [it, added] = entries.try_emplace(name.ToU16());
  it->second.Set(entry);
  return added;
}

nexa::VRefCountable* Find(const Entries& entries, const nexa::VString& name) {
  auto it = entries.find(name.ToU16());
  return it == entries.end() ? nullptr : it->second.Get();
}

}  // namespace

VNamedEntryList::~VNamedEntryList() = default;
VNamedSetList::~VNamedSetList() = default;
VNamedSelectionList::~VNamedSelectionList() = default;

void VNamedEntryList::SetEntry(const nexa::VString& name, nexa::VRefCountable* entry) {
  if (Put(fEntries, name, entry)) {
    fOrder.push_back(name);
    ++fCount;
  }
}

nexa::VRefCountable* VNamedEntryList::GetEntry(const nexa::VString& name) const { return Find(fEntries, name); }

bool VNamedEntryList::RemoveEntry(const nexa::VString& name) {
  if (fEntries.erase(name.ToU16()) == 0) return false;
  fOrder.erase(std::find(fOrder.begin(), fOrder.end(), name));
  --fCount;
  return true;
}
