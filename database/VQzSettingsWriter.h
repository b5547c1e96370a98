#pragma once
// A change to a database's own settings (those stored with its structure): the writer holds the
// settings lock for its life and saves the settings when it goes. What the database reads from
// them once is for the caller to apply. A structure that cannot be written keeps the change for
// the run only.
#include <mutex>

#include "platform/tagwork/VPreferences.h"

class VQzDatabase;

class VQzSettingsWriter {
 public:
  explicit VQzSettingsWriter(VQzDatabase* database);
  ~VQzSettingsWriter();
  VQzSettingsWriter(const VQzSettingsWriter&) = delete;
  VQzSettingsWriter& operator=(const VQzSettingsWriter&) = delete;

  // The settings to change; null without a database.
  nexa::VPreferences* GetSettings() const { return fSettings; }
  // False when the settings could not be stored (they still apply for the run).
  bool Save();

  // Held while settings are read or changed.
  static std::recursive_mutex& GetSettingsLock();

 private:
  std::lock_guard<std::recursive_mutex> fLock;
  VQzDatabase* fDatabase;
  nexa::VPreferences* fSettings;
  bool fSaved = false;
};
