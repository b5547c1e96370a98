#pragma once
// Where the object chain of each page of a layout begins and ends: entry 0 is page 0 (the
// objects shown on every page), entries 1 to n the form's pages. The objects are the document's.
#include <vector>

#include "platform/fundus/Kernel.h"

class LayoutObject;

class VLayoutPageList {
 public:
  struct Entry {
    LayoutObject* first = nullptr;
    LayoutObject* last = nullptr;
  };

  explicit VLayoutPageList(nexa::sLONG pageCount) : fEntries(size_t(pageCount < 0 ? 0 : pageCount) + 1) {}
  nexa::sLONG GetPageCount() const { return nexa::sLONG(fEntries.size()) - 1; }
  Entry& GetEntry(nexa::sLONG index) { return fEntries[size_t(index)]; }
  const Entry& GetEntry(nexa::sLONG index) const { return fEntries[size_t(index)]; }
  void AppendPage() { fEntries.emplace_back(); }
  void AppendPages(nexa::sLONG count) { fEntries.resize(fEntries.size() + size_t(count)); }
  void InsertPage(nexa::sLONG index) { fEntries.insert(fEntries.begin() + index, Entry{}); }
  void RemovePage(nexa::sLONG index) { fEntries.erase(fEntries.begin() + index); }
  void SetPageCount(nexa::sLONG count) { fEntries.resize(size_t(count < 0 ? 0 : count) + 1); }

 private:
  std::vector<Entry> fEntries;
};
