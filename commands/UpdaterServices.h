#pragma once
// The application's updater: a separate program kept in the per-user product folder
// ("Qz/Updater": the program "Updater.exe" and its "Contents/Info.plist" in "bin", its logs in
// "Logs"), installed from an update folder ("Resources/Updater") and started to replace the
// application while it is not running.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

// A version of the updater: its numbers, major first. Compared number by number, so that 2.10
// comes after 2.9.
struct UpdaterVersion {
  std::vector<nexa::sLONG> parts;
  bool operator==(const UpdaterVersion& other) const { return parts == other.parts; }
  bool operator<(const UpdaterVersion& other) const;
};

// "CFBundleShortVersionString" of the folder's "Contents/Info.plist": the numbers separated by
// "." up to a "(" or the end. False when there is none.
bool ReadUpdaterVersion(const std::filesystem::path& folder, UpdaterVersion& out);
bool ParseUpdaterVersion(const std::string& text, UpdaterVersion& out);

std::filesystem::path GetUpdaterWorkFolder();       // per-user product folder / "Qz" / "Updater"
std::filesystem::path GetInstalledUpdaterFolder();  // its "bin"
// The installed updater folder exists, its version reads and its program is there.
bool IsUpdaterInstalled();
// Copies the updater of the folder over the installed one; the installed one is first set
// aside as "bin_old" (or "bin_old001" ... "bin_old499", the first free).
bool InstallUpdater(const std::filesystem::path& from, bool sameVersion);

// Installs the folder's updater unless the installed one is newer: false when the folder holds
// no readable version (*outError -10604) or the copy failed (*outError -10603).
bool InstallUpdaterFromFolder(const std::filesystem::path& folder, nexa::sWORD* outError);

// Starts the installed updater on its own (it outlives the application); false when it cannot.
bool StartUpdaterProcess(const std::string& bundlePath, const std::string& updatePath, bool silent,
                         const std::string& serviceID, const std::string& restartShortcut);

// The update to install, set by a method; kept for the run only.
struct UpdateSettings {
  std::filesystem::path folder;
  bool silent = false;
};
UpdateSettings& GetUpdateSettings();

// The latest log of the updater: the file whose name reads as the latest time stamp
// "YYYY-MM-DD hh-mm-ss..." (every number above 0); empty when none.
std::string FindLatestUpdaterLog(const std::filesystem::path& folder);
