#include "app/base/LanguageProcessTable.h"

LanguageProcessTable& LanguageProcessTable::Get() {
  static LanguageProcessTable* table = new LanguageProcessTable();
  return *table;
}

void LanguageProcessTable::Add(std::unique_ptr<taskuser> record) {
  if (record) fRecords.push_back(std::move(record));
}

void LanguageProcessTable::Remove(taskuser* record) {
  for (auto it = fRecords.begin(); it != fRecords.end(); ++it) {
    if (it->get() == record) {
      fRecords.erase(it);
      return;
    }
  }
}

taskuser* LanguageProcessTable::GetAt(nexa::sWORD index) const {
  return index >= 0 && size_t(index) < fRecords.size() ? fRecords[size_t(index)].get() : nullptr;
}

taskuser* LanguageProcessTable::FindByProcessNumber(nexa::sLONG number) const {
  for (const auto& record : fRecords)
    if (record->GetProcessNumber() == number) return record.get();
  return nullptr;
}

bool LanguageProcessTable::Contains(const taskuser* record) const {
  for (const auto& r : fRecords)
    if (r.get() == record) return true;
  return false;
}
