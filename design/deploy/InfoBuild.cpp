#include "design/deploy/InfoBuild.h"

#include <filesystem>
#include <memory>

#include "design/deploy/BuildPlist.h"
#include "resources/VXmlPrefs.h"

using namespace nexa;
namespace fs = std::filesystem;

InfoBuild::InfoBuild(const VString& hostPublicationName)
    : fPublicationName(hostPublicationName), fHostPublicationName(hostPublicationName) {}

InfoBuildProfile* InfoBuild::GetProfile(sLONG kind) {
  return const_cast<InfoBuildProfile*>(static_cast<const InfoBuild*>(this)->GetProfile(kind));
}

const InfoBuildProfile* InfoBuild::GetProfile(sLONG kind) const {
  switch (kind) {
    case 1:
      return &fProfiles[0];
    case 2:
    case 3:
      return &fProfiles[1];
    case 4:
      return &fProfiles[2];
    default:
      return nullptr;
  }
}

namespace {

void InfoBuildReadText(VXmlPrefs& document, const char* key, VString& out) {
  if (!GetPlistString(document, VString(key), out)) out.Clear();
}

void InfoBuildReadLong(VXmlPrefs& document, const char* key, sLONG& out, sLONG absent) {
  if (!GetPlistLong(document, VString(key), out)) out = absent;
}

}  // namespace

void ReadBuildSettings(VXmlPrefs& document, InfoBuild& settings) {
  InfoBuildProfile& profile = settings.fProfiles[1];
  InfoBuildReadText(document, "BuildName", settings.fApplicationName);
  InfoBuildReadText(document, "BuildComment", profile.comments);
  InfoBuildReadText(document, "BuildCopyright", profile.copyright);
  InfoBuildReadText(document, "BuildLegalTRADEMARKS", profile.trademarks);
  InfoBuildReadText(document, "BuildPrivateBuild", profile.privateBuild);
  InfoBuildReadText(document, "BuildInfoVersion", profile.version);
  InfoBuildReadText(document, "BuildCompanyName", profile.companyName);
  InfoBuildReadText(document, "BuildIPAdress", settings.fAddress);
  InfoBuildReadText(document, "BuildIPPort", settings.fPort);
  InfoBuildReadText(document, "BuildHardLink", settings.fHardLink);
  if (!GetPlistString(document, VString("PublishName"), settings.fPublicationName))
    settings.fPublicationName =
        settings.fHostPublicationName.IsEmpty() ? settings.fApplicationName : settings.fHostPublicationName;
  InfoBuildReadLong(document, "BuildCurrentVers", settings.fCurrentVersion, 1);
  InfoBuildReadLong(document, "BuildRangeVersMin", settings.fLowestVersion, settings.fCurrentVersion);
  InfoBuildReadLong(document, "BuildRangeVersMax", settings.fHighestVersion, settings.fCurrentVersion);
  InfoBuildReadText(document, "BuildExtentionFolder", profile.extensionsFolder);
  InfoBuildReadText(document, "BuildUserIconPath", profile.iconPath);
  InfoBuildReadLong(document, "BuildCreator", profile.creator, 0);
  InfoBuildReadText(document, "BuildInternalName", profile.internalName);
  InfoBuildReadText(document, "BuildFileDescription", profile.fileDescription);
  InfoBuildReadText(document, "BuildSpecialBuild", profile.specialBuild);
}

void WriteBuildSettings(sLONG mode, const VString& infoPlistFile, const InfoBuild& settings) {
  std::error_code ec;
  if (!fs::is_regular_file(infoPlistFile.ToUTF8(), ec)) return;
  VXmlPrefsFile document{VFilePath(infoPlistFile)};
  if (!document.Load(false)) return;
  if (mode == 0) {
    SetPlistLong(document, VString("DataFileConversionMode"), settings.fDataFileConversionMode);
  } else {
    if (mode == 2) {
      SetPlistString(document, VString("BuildLink"), VString("aaaa"));
      SetPlistLong(document, VString("DataFileConversionMode"), settings.fDataFileConversionMode);
    }
    SetPlistString(document, VString("BuildHardLink"), settings.fHardLink);
    SetPlistString(document, VString("BuildName"), settings.fApplicationName);
    SetPlistLong(document, VString("BuildRangeVersMin"), settings.fLowestVersion);
    SetPlistLong(document, VString("BuildRangeVersMax"), settings.fHighestVersion);
    SetPlistLong(document, VString("BuildCurrentVers"), settings.fCurrentVersion);
    SetPlistString(document, VString("PublishName"),
                   settings.fPublicationName.IsEmpty() ? settings.fApplicationName : settings.fPublicationName);
  }
  document.Save();
}

void WriteBuildSettingsInResources(const InfoBuild& settings, const VString& folder, sLONG mode) {
  fs::path path(folder.ToUTF8());
  // A trailing separator names the folder itself.
  if (!path.has_filename()) path = path.parent_path();
  if (path.filename() != "Resources") path /= "Resources";
  WriteBuildSettings(mode, VString((path / "Info.plist").string().c_str()), settings);
}

void WriteBuildSettingsInContents(const InfoBuild& settings, const VString& bundle, sLONG mode) {
  fs::path path = fs::path(bundle.ToUTF8()) / "Contents" / "Info.plist";
  WriteBuildSettings(mode, VString(path.string().c_str()), settings);
}
