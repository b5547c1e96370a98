#include "database/NativeMethodRegistry.h"

#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/NativeMethodCalls.h"

using namespace nexa;

namespace {

NativeMethodRoutine FindRoutine(IQzLanguageDatabase* database, const VString& name) {
  auto* owner = dynamic_cast<VQzDatabase*>(database);
  return owner ? owner->FindNativeMethod(name) : nullptr;
}

}  // namespace

void InstallNativeMethodFinder() { SetNativeMethodFinder(&FindRoutine); }

StNativeMethodRegistration::StNativeMethodRegistration(VQzDatabase* database, std::initializer_list<Entry> entries)
    : fDatabase(database), fEntries(entries) {
  if (!fDatabase) return;
  for (const Entry& entry : fEntries) fDatabase->RegisterNativeMethod(VString(entry.first), entry.second);
}

StNativeMethodRegistration::~StNativeMethodRegistration() {
  if (!fDatabase) return;
  for (const Entry& entry : fEntries) fDatabase->UnregisterNativeMethod(VString(entry.first), entry.second);
}
