#include "app/base/VQzPreferences.h"

#include "app/base/VQzDialogResponder.h"

bool VQzPreferences::ShowSettingsDialog(const nexa::VString& page, const nexa::VString& databaseName, bool flag,
                                        bool option) {
  QzDialogRequest request;
  request.form = "Settings";
  request.texts = {{"page", page},
                   {"database", databaseName},
                   {"flag", nexa::VString(flag ? "1" : "0")},
                   {"option", nexa::VString(option ? "1" : "0")}};
  request.choices = {"OK", "Cancel"};
  request.defaultChoice = "OK";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  return !answer.cancelled && (answer.hit.empty() || answer.hit == "OK");
}
