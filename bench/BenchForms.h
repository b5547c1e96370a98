#pragma once
// The start the form benches share: the table and key of their form in the database they opened.
#include <cstdio>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"

// The first table of DB and the key of its form NAME; false, and said, when the database did not
// open or has no such form.
inline bool FindBenchForm(DatabaseCommandRunner& db, const char* name, VDBQzTableProxy*& table, nexa::sLONG& key) {
  if (!db.IsOpen()) {
    std::fprintf(stderr, "the bench's database did not open: %s\n", db.Problems().c_str());
    return false;
  }
  table = db.Database()->GetTableProxy(1);
  VFormList* forms = db.Database()->GetTableFormList(table);
  key = 0;
  if (!forms || !forms->GetFormAt(forms->FindFormByName(nexa::VString(name)), &key, nullptr)) {
    std::fprintf(stderr, "the bench's form is missing\n");
    return false;
  }
  return true;
}
