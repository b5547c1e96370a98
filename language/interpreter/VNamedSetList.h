#pragma once
// The registries of named sets and named selections, once per process and once per application.
// The entries are the database layer's; the lists only keep them by name.
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VNamedSetList : public nexa::VRefCountable {
 public:
  VNamedSetList() = default;
  // Retains the entry; replaces an entry of the same name.
  void SetEntry(const nexa::VString& name, nexa::VRefCountable* entry);
  nexa::VRefCountable* GetEntry(const nexa::VString& name) const;
  bool RemoveEntry(const nexa::VString& name);
  nexa::sLONG GetCount() const { return fCount; }
  // Names in the order the entries were made.
  const std::vector<nexa::VString>& GetNames() const { return fOrder; }

 protected:
  ~VNamedSetList() override;

 private:
  std::map<std::u16string, nexa::VRefPtr<nexa::VRefCountable>> fEntries;
  std::vector<nexa::VString> fOrder;
  nexa::sLONG fCount = 0;
};

class VNamedSelectionList : public nexa::VRefCountable {
 public:
  VNamedSelectionList() = default;
  void SetEntry(const nexa::VString& name, nexa::VRefCountable* entry);
  nexa::VRefCountable* GetEntry(const nexa::VString& name) const;
  bool RemoveEntry(const nexa::VString& name);
  nexa::sLONG GetCount() const { return fCount; }
  // Names in the order the entries were made.
  const std::vector<nexa::VString>& GetNames() const { return fOrder; }

 protected:
  ~VNamedSelectionList() override;

 private:
  std::map<std::u16string, nexa::VRefPtr<nexa::VRefCountable>> fEntries;
  std::vector<nexa::VString> fOrder;
  nexa::sLONG fCount = 0;
};
