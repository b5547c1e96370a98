#pragma once
// The build of an application into folders that qzdeskrun and qzserver open on another machine:
// "NAME" (single user), "NAME Server" and "NAME Client", each with its Database folder (the
// structure, with the source's Resources, Plugins and Components beside it), its own Resources
// (the Info.plist of the build's keys), Plugins and Components, a launcher, a desktop entry and
// its icon.
//
// The settings are a property list ("buildApp.xml" of the source folder) of the build keys
// (BuildName, BuildCurrentVers, BuildIPAdress...) and:
//   BuildTargets          the folders to build: "1" single user, "2" client, "3" server, as a list
//                         separated by commas (default "1");
//   BuildDataFile         a data file to ship, relative to the source folder: it becomes
//                         Database/Data/NAME.QZD, recorded with the structure as "\Data\NAME.QZD";
//   BuildDestinationFolder  where the design environment's build writes (default "Build" beside
//                         the structure).
#include <string>

#include "platform/fundus/VString.h"

class InfoBuild;
class LogBuild;

struct BuildApplicationSources {
  std::string settingsFile;   // the property list of the build settings
  std::string structureFile;  // the structure to ship (its ".QZA" beside it goes too)
  // Where "Resources", "Plugins", "Components" and the data file are taken from.
  std::string sourceFolder;
  std::string defaultIcon;    // the icon when the settings name none (a PNG)
  std::string deskrunProgram;  // what the launchers run when qzdeskrun (qzserver) is not on PATH
  std::string serverProgram;
};

// Builds every target of the settings under outFolder (made when missing), each folder first
// under a temporary name renamed when whole (an earlier build of it is replaced). The settings
// are checked before anything is written: 70 when they cannot be read, 110 when they are not a
// property list, 33 for a missing name or one that cannot name a folder, 120-122 for the
// versions. Every step is logged; the result is 0 or the first failure's code.
nexa::sLONG BuildApplication(const BuildApplicationSources& sources, const std::string& outFolder, LogBuild& log);

// The settings of a build checked as BuildApplication checks them (0 when they may be built).
nexa::sLONG ReadAndCheckBuildSettings(const std::string& settingsFile, InfoBuild& outSettings,
                                      nexa::VString& outProblem);

// A name that becomes a folder and a file name as it is (no separator, not "." nor "..", no
// leading dot, no control character).
bool IsBuildFolderName(const std::string& name);

// "Database/EnginedServer.Qzlink" of the folder: the server the client connects to ("server_path":
// the address, then ":" and the port when there is one); nothing when both are empty.
void WriteServerLinkFile(const nexa::VString& address, const nexa::VString& port, const nexa::VString& publicationName,
                         const std::string& folder);
