#pragma once
// The settings dialog of the program or of an application database.
#include <functional>
#include <string>

#include "platform/fundus/VString.h"

class VQzDatabase;

// What the dialog is asked to show. Kinds: 1 the program's settings (no database), 2 the
// database's structure settings, 3 the database's user settings.
struct QzSettingsDialogCall {
  nexa::VString page;  // the page shown first, as a path ("/Database/Data storage"); empty: the first
  nexa::VString databaseName;
  VQzDatabase* database = nullptr;  // not owned; null for the program's settings
  bool flag = false;
  bool option = false;
  nexa::sLONG kind = 1;
  std::string form;  // the dialog form of the kind
};

class VQzPreferences {
 public:
  // Opens the dialog at the page named for the database (none: the program's settings); flag and
  // option are the caller's choices for the dialog. True when the dialog was validated. Without
  // an installed dialog the dialog responder answers the request.
  static bool ShowSettingsDialog(const nexa::VString& page, VQzDatabase* database, const nexa::VString& databaseName,
                                 bool flag, bool option);
  // The windowed dialog, installed by the application.
  using DialogRunner = std::function<bool(const QzSettingsDialogCall&)>;
  static void SetDialogRunner(DialogRunner runner);
};
