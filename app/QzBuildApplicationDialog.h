#pragma once
// Design > Build Application: the build settings shown in their dialog ("BuildApplication") and
// kept in the settings file, then the build, and its outcome said on screen.
#include <string>

struct QzBuildDialogSettings {
  std::string settingsFile;     // "buildApp.xml" beside the structure
  std::string applicationName;  // BuildName when the file names none
};

// The settings the developer accepted, written into the file; false when the build is cancelled
// or the settings cannot be written (said in an alert, the file as it was).
bool AskBuildApplicationSettings(const QzBuildDialogSettings& settings);
