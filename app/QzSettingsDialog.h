#pragma once
// The settings dialog: the form "pref_Motor" on the program's settings, "pref_Database" on a
// database's structure settings or on its user settings. Each page shows a group of settings;
// the values the user changed are written back when the dialog is validated (a crash leaves the
// old settings or the new ones), then the database applies them. Cancel writes nothing.
#include <string>
#include <vector>

#include "app/base/VQzPreferences.h"
#include "platform/fundus/VObject.h"
#include "platform/tagwork/VPreferences.h"

struct QzSettingItem {
  const char* variable;  // the form's variable
  const char* path;      // the setting's element path
  const char* key;
  bool isLong;           // a longint entry, else a check box
  nexa::sLONG defaultValue;
};

struct QzSettingsPage {
  const char* path;  // the page's path, as callers name it
  std::vector<QzSettingItem> items;
};

// The pages of a kind's form, in order (page 1 first).
const std::vector<QzSettingsPage>& GetSettingsPages(nexa::sLONG kind);
// The page a path names: its first element matched without case against the pages' paths; 1
// when none matches.
nexa::sLONG FindSettingsPage(nexa::sLONG kind, const nexa::VString& path);
// Where a kind's settings are kept as a file; empty for the structure's settings (a resource of
// the structure) or when there is no folder.
std::string GetSettingsFilePath(const QzSettingsDialogCall& call, bool create);

// Reads the settings the dialog edits (empty when none are stored yet) and writes them back.
nexa::VRefPtr<nexa::VPreferences> LoadStoredSettings(const QzSettingsDialogCall& call);
bool StoreSettings(const QzSettingsDialogCall& call, const nexa::VPreferences& settings);

// Shows the dialog modally; true when it was validated and the changes were stored.
bool RunSettingsDialog(const QzSettingsDialogCall& call);
// Makes the settings command show this dialog.
void InstallSettingsDialog();
