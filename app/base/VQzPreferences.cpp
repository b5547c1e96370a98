#include "app/base/VQzPreferences.h"

#include "app/base/VQzDialogResponder.h"

bool VQzPreferences::ShowSettingsDialog(const nexa::VString& page, const nexa::VString& databaseName, bool flag,
                                        bool option) {
  QzDialogRequest request;
  // The program's settings without a database, else the database's (the flag asks for the
  // settings kept in the user's file).
  const bool program = databaseName.IsEmpty();
  request.form = program ? "pref_Motor" : "pref_Database";
  const char* kind = program ? "1" : flag ? "3" : "2";
  request.texts = {{"page", page},
                   {"kind", nexa::VString(kind)},
                   {"database", databaseName},
                   {"flag", nexa::VString(flag ? "1" : "0")},
                   {"option", nexa::VString(option ? "1" : "0")}};
  request.choices = {"OK", "Cancel"};
  request.defaultChoice = "OK";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  return !answer.cancelled && (answer.hit.empty() || answer.hit == "OK");
}
