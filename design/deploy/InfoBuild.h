#pragma once
// The build settings of an application: names, versions, server address and the texts of the
// built executables, read from and written to the keys of a property list.
#include "platform/fundus/VString.h"

class VXmlPrefs;

// The texts of one kind of built executable.
struct InfoBuildProfile {
  nexa::VString version;           // BuildInfoVersion
  nexa::VString copyright;         // BuildCopyright
  nexa::VString comments;          // BuildComment
  nexa::VString companyName;       // BuildCompanyName
  nexa::VString trademarks;        // BuildLegalTRADEMARKS
  nexa::VString privateBuild;      // BuildPrivateBuild
  nexa::VString specialBuild;      // BuildSpecialBuild
  nexa::VString internalName;      // BuildInternalName
  nexa::VString fileDescription;   // BuildFileDescription
  nexa::sLONG creator = 0;         // BuildCreator, a four-character code
  nexa::VString extensionsFolder;  // BuildExtentionFolder
  nexa::VString iconPath;          // BuildUserIconPath
  nexa::VString localizedName;     // the first profile's only
};

class InfoBuild {
 public:
  // The publication name starts as the host database's ("" when it has none).
  explicit InfoBuild(const nexa::VString& hostPublicationName = nexa::VString());
  virtual ~InfoBuild() = default;

  // Kind 1 the first profile, 2 and 3 the second, 4 the third; null for any other kind.
  InfoBuildProfile* GetProfile(nexa::sLONG kind);
  const InfoBuildProfile* GetProfile(nexa::sLONG kind) const;

  nexa::VString fApplicationName;  // BuildName
  nexa::VString fAddress;          // BuildIPAdress
  nexa::VString fPort;             // BuildIPPort
  nexa::VString fHardLink;         // BuildHardLink
  nexa::VString fPublicationName;  // PublishName
  nexa::sLONG fCurrentVersion = 1;    // BuildCurrentVers
  nexa::sLONG fLowestVersion = 1;     // BuildRangeVersMin
  nexa::sLONG fHighestVersion = 1;    // BuildRangeVersMax
  nexa::sLONG fDataFileConversionMode = 0;
  InfoBuildProfile fProfiles[3];
  nexa::VString fHostPublicationName;
};

// Every build key into the record; an absent range takes the current version, an absent
// publication name the host's, else the application name.
void ReadBuildSettings(VXmlPrefs& document, InfoBuild& settings);

// Into an existing property-list file only (a missing or unreadable one is left alone). Mode 0
// writes the data file conversion mode; 1 the names, versions and link; 2 both and "BuildLink".
void WriteBuildSettings(nexa::sLONG mode, const nexa::VString& infoPlistFile, const InfoBuild& settings);
// Info.plist of the folder when it is named "Resources", else of its "Resources" sub-folder.
void WriteBuildSettingsInResources(const InfoBuild& settings, const nexa::VString& folder, nexa::sLONG mode);
// Info.plist of the bundle's "Contents" folder.
void WriteBuildSettingsInContents(const InfoBuild& settings, const nexa::VString& bundle, nexa::sLONG mode);
