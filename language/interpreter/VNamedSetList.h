#pragma once
// The registries of named sets and named selections, once per process and once per application.
// The entries are the database layer's; the lists only keep them by name.
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// Entries kept by name, each retained, with the names in the order the entries were made.
class VNamedEntryList : public nexa::VRefCountable {
 public:
  // Retains the entry; replaces an entry of the same name.
  void SetEntry(const nexa::VString& name, nexa::VRefCountable* entry);
  nexa::VRefCountable* GetEntry(const nexa::VString& name) const;
  bool RemoveEntry(const nexa::VString& name);
  nexa::sLONG GetCount() const { return fCount; }
  // Names in the order the entries were made.
  const std::vector<nexa::VString>& GetNames() const { return fOrder; }

 protected:
  VNamedEntryList() = default;
  ~VNamedEntryList() override;

 private:
  std::map<std::u16string, nexa::VRefPtr<nexa::VRefCountable>> fEntries;
  std::vector<nexa::VString> fOrder;
  nexa::sLONG fCount = 0;
};

class VNamedSetList : public VNamedEntryList {
 public:
  VNamedSetList() = default;

 protected:
  ~VNamedSetList() override;
};

class VNamedSelectionList : public VNamedEntryList {
 public:
  VNamedSelectionList() = default;

 protected:
  ~VNamedSelectionList() override;
};
