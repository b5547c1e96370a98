#pragma once
// A built application's folder as qzdeskrun and qzserver open it: the keys of its
// Resources/Info.plist, its structure in Database/, the server its client connects to
// (Database/EnginedServer.Qzlink) and the data file its user chose last (startup.qzlink in the
// user's folder of the application, $XDG_CONFIG_HOME/Qz/NAME/).
#include <filesystem>
#include <string>

#include "network/protocol/QzBuiltApplication.h"

struct BuiltApplicationFolder {
  std::string folder;
  std::string structureFile;       // Database/NAME.QZB
  std::string serverPath;          // the link file's "server_path"; empty: not a client
  std::string serverDatabaseName;  // its "server_database_name"
  std::string startupDataFile;     // startup.qzlink's "datafile_path" when that file exists
  QzBuiltApplication info;
};

// A folder holding Database/ or Resources/Info.plist.
bool IsBuiltApplicationFolder(const std::string& path);
// The Build keys of Resources/Info.plist; false when the folder has none.
bool ReadBuiltApplicationInfo(const std::string& folder, QzBuiltApplication& out);
// False with the reason when the folder holds no structure to open.
bool OpenBuiltApplicationFolder(const std::string& folder, BuiltApplicationFolder& out, std::string& problem);
// The user's folder of a built application; empty for a name that cannot name a folder.
std::filesystem::path GetBuiltApplicationUserFolder(const std::string& buildName);
// startup.qzlink of that folder ("database_shortcut": "database_name", "datafile_path"), written
// whole; false when it could not be.
bool WriteBuiltApplicationStartupLink(const std::string& buildName, const std::string& structure,
                                      const std::string& dataFile);
