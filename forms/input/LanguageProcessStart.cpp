#include "forms/input/LanguageProcessStart.h"

#include <memory>
#include <utility>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "forms/input/InputForms.h"

using nexa::sLONG;
using nexa::VString;

namespace {

void StartedProcessEntry(taskuser* record) {
  std::unique_ptr<LanguageProcessBody> body(static_cast<LanguageProcessBody*>(record->GetEntryData()));
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!body || !*body || !database) return;
  if (!record->GetLanguageContext() && !database->InitProcessLanguage(record)) return;
  (*body)(*record, *database);
  // Forms the body left open keep the process alive until they close.
  RunFormWindowsLoop();
}

}  // namespace

sLONG StartLanguageProcess(const VString& name, sLONG kind, sLONG options, size_t stack, LanguageProcessBody body) {
  auto owned = std::make_unique<LanguageProcessBody>(std::move(body));
  const sLONG number = CreateLanguageProcess(StartedProcessEntry, name, kind, options, stack, owned.get());
  if (number > 0) owned.release();  // the process owns it now
  return number;
}

LanguageProcessBody RunsProjectMethod(const VString& method, sLONG count) {
  return [method, count](taskuser& record, VQzDatabase& database) {
    database.RunProjectMethodByName(record.GetLanguageContext(), method, count, nullptr);
  };
}
