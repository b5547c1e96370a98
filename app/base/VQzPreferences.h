#pragma once
// The settings dialog of an application database.
#include "platform/fundus/VString.h"

class VQzPreferences {
 public:
  // Opens the dialog at the page named (empty: its first page) for the database named; flag and
  // option are the caller's choices for the dialog. Headless the dialog responder answers.
  // True when the dialog was validated.
  static bool ShowSettingsDialog(const nexa::VString& page, const nexa::VString& databaseName, bool flag,
                                 bool option);
};
