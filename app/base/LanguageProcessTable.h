#pragma once
#include <memory>
#include <vector>

#include "app/base/taskuser.h"

// The records of the running language processes. The table owns them.
class LanguageProcessTable {
 public:
  static LanguageProcessTable& Get();

  void Add(std::unique_ptr<taskuser> record);
  // Removes the record and deletes it.
  void Remove(taskuser* record);
  nexa::sWORD GetCount() const { return nexa::sWORD(fRecords.size()); }
  taskuser* GetAt(nexa::sWORD index) const;  // 0-based
  taskuser* FindByProcessNumber(nexa::sLONG number) const;
  bool Contains(const taskuser* record) const;

 private:
  std::vector<std::unique_ptr<taskuser>> fRecords;
};
