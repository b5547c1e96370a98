#include "app/base/VQzPreferences.h"

#include "app/base/VQzDialogResponder.h"

namespace {
VQzPreferences::DialogRunner& Runner() {
  static VQzPreferences::DialogRunner runner;
  return runner;
}
}  // namespace

void VQzPreferences::SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

bool VQzPreferences::ShowSettingsDialog(const nexa::VString& page, VQzDatabase* database,
                                        const nexa::VString& databaseName, bool flag, bool option) {
  QzSettingsDialogCall call;
  call.page = page;
  call.database = database;
  call.databaseName = databaseName;
  call.flag = flag;
  call.option = option;
  // The program's settings without a database, else the database's (the flag asks for the
  // settings kept in the user's file).
  const bool program = databaseName.IsEmpty();
  call.kind = program ? 1 : flag ? 3 : 2;
  call.form = program ? "pref_Motor" : "pref_Database";
  if (Runner()) return Runner()(call);
  QzDialogRequest request;
  request.form = call.form;
  request.texts = {{"page", page},
                   {"kind", nexa::VString(std::to_string(call.kind).c_str())},
                   {"database", databaseName},
                   {"flag", nexa::VString(flag ? "1" : "0")},
                   {"option", nexa::VString(option ? "1" : "0")}};
  request.choices = {"OK", "Cancel"};
  request.defaultChoice = "OK";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  return !answer.cancelled && (answer.hit.empty() || answer.hit == "OK");
}
