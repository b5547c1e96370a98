#include "design/deploy/BuildApplication.h"

#include "security/VPasswordStore.h"
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "database/VDatabaseStartupParameters.h"
#include "design/deploy/BuildPlist.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/LogBuild.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"
#include "security/VPasswordStore.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/VXmlPrefs.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VString BuildAppText(const std::string& text) { return VString(text.c_str()); }

// Whole or not at all: a temporary file renamed over the target.
bool BuildAppWriteFile(const fs::path& file, const std::string& bytes, bool executable = false) {
  VFile target{VFilePath(BuildAppText(file.string()))};
  if (target.SetContent(bytes.data(), VSize(bytes.size())) != VE_OK) return false;
  if (executable) ::chmod(file.c_str(), 0755);
  return true;
}

// A folder's tree, symbolic links kept as links (never followed out of the source).
bool BuildAppCopyTree(const fs::path& from, const fs::path& to, std::string& problem) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (!fs::is_directory(from, ec)) return true;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
           ec);
  if (ec) problem = from.string() + ": " + ec.message();
  return !ec;
}

// A value of a desktop entry: on one line, with its escapes.
std::string BuildAppDesktopValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// A path inside a desktop entry's Exec key: quoted, with the characters the quoting escapes.
std::string BuildAppExecArgument(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// A word of a shell script, in single quotes.
std::string BuildAppShellWord(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::vector<sLONG> BuildAppTargets(VXmlPrefs& settings, bool& outValid) {
  VString text;
  outValid = true;
  if (!GetPlistString(settings, VString("BuildTargets"), text) || text.IsEmpty()) return {1};
  std::vector<sLONG> targets;
  std::stringstream list(text.ToUTF8());
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
    if (item != "1" && item != "2" && item != "3") {
      outValid = false;
      return {};
    }
    sLONG target = std::stoi(item);
    bool seen = false;
    for (sLONG t : targets) seen = seen || t == target;
    if (!seen) targets.push_back(target);
  }
  if (targets.empty()) outValid = false;
  return targets;
}

const char* BuildAppTargetName(sLONG target) {
  return target == 1 ? "single-user application" : target == 2 ? "client" : "server";
}

std::string BuildAppFolderName(const std::string& name, sLONG target) {
  return target == 1 ? name : target == 2 ? name + " Client" : name + " Server";
}

// The copied structure names its shipped data file relative to itself.
bool BuildAppRecordDataFile(const fs::path& structure, const std::string& recorded, std::string& problem) {
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = manager ? manager->OpenBase(structure.string(), true, err) : nullptr;
  if (!base) {
    problem = structure.string() + ": the structure cannot be opened to record its data file";
    return false;
  }
  VRefPtr<DBQzBag> info = base->RetainStructureInfo();
  info->SetString("data_file_path", BuildAppText(recorded));
  if (base->SetStructureInfo(*info) != VE_OK) {
    problem = structure.string() + ": the data file could not be recorded";
    return false;
  }
  return true;
}

// The Info.plist as written reads back with its current version.
bool BuildAppHasVersionKeys(const fs::path& infoPlist) {
  VXmlPrefsFile document{VFilePath(BuildAppText(infoPlist.string()))};
  VString version;
  return document.Load(false) && GetPlistString(document, VString("BuildCurrentVers"), version) && !version.IsEmpty();
}

std::string BuildAppInfoPlist(const std::string& name) {
  VXmlPrefs document;
  document.ParseText(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\"><dict><key>CFBundleName</key><string></string></dict></plist>");
  SetPlistString(document, VString("CFBundleName"), BuildAppText(name));
  document.Serialize(true);
  const std::vector<uBYTE>& bytes = document.GetOutputBytes();
  return std::string(bytes.begin(), bytes.end());
}

std::string BuildAppLauncher(const std::string& program, const std::string& fallback, const std::string& name) {
  std::string script =
      "#!/bin/sh\n"
      "# Runs " + name + " from the folder this launcher is in, wherever the folder was moved.\n"
      "here=$(dirname \"$(readlink -f \"$0\")\")\n"
      "program=${QZ_PROGRAM:-$(command -v " + program + ")}\n";
  if (!fallback.empty()) script += "[ -n \"$program\" ] || program=" + BuildAppShellWord(fallback) + "\n";
  script += "exec \"$program\" \"$here\" \"$@\"\n";
  return script;
}

std::string BuildAppDesktopEntry(const InfoBuild& settings, const std::string& title, const fs::path& launcher,
                                 const fs::path& icon, bool terminal) {
  const InfoBuildProfile* profile = settings.GetProfile(2);
  std::string comment = profile->fileDescription.ToUTF8();
  if (comment.empty()) comment = profile->comments.ToUTF8();
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  entry += "Name=" + BuildAppDesktopValue(title) + "\n";
  if (!comment.empty()) entry += "Comment=" + BuildAppDesktopValue(comment) + "\n";
  entry += "Exec=" + BuildAppExecArgument(launcher.string()) + "\n";
  entry += "Path=" + BuildAppDesktopValue(launcher.parent_path().string()) + "\n";
  entry += "Icon=" + BuildAppDesktopValue(icon.string()) + "\n";
  entry += std::string("Terminal=") + (terminal ? "true" : "false") + "\n";
  entry += "Categories=Office;Database;\n";
  // The version resource of this platform's executables: the texts a file manager can show.
  auto add = [&entry](const char* key, const VString& value) {
    if (!value.IsEmpty()) entry += std::string("X-Qz-") + key + "=" + BuildAppDesktopValue(value.ToUTF8()) + "\n";
  };
  add("ProductVersion", profile->version);
  add("CompanyName", profile->companyName);
  add("LegalCopyright", profile->copyright);
  add("LegalTrademarks", profile->trademarks);
  add("InternalName", profile->internalName);
  add("PrivateBuild", profile->privateBuild);
  add("SpecialBuild", profile->specialBuild);
  VString current;
  current.FromLong(settings.fCurrentVersion);
  add("BuildVersion", current);
  return entry;
}

struct BuildAppTargetRun {
  const BuildApplicationSources& sources;
  const InfoBuild& settings;
  fs::path dataFile;  // empty: none shipped
  fs::path icon;
  LogBuild& log;
};

// One target into its folder: built under a temporary name, then renamed over the old one.
sLONG BuildAppTarget(BuildAppTargetRun& run, sLONG target, const fs::path& outFolder) {
  const std::string name = run.settings.fApplicationName.ToUTF8();
  const std::string folderName = BuildAppFolderName(name, target);
  const sLONG logTarget = target == 1 ? kBuildTarget_Application : kBuildTarget_ClientServer;
  const sLONG failure = target == 1 ? kBuild_ApplicationTargetFailed : kBuild_ClientServerTargetFailed;
  const fs::path final = outFolder / folderName;
  const fs::path work = outFolder / ("." + folderName + ".building");
  std::error_code ec;
  fs::remove_all(work, ec);
  auto fail = [&](sLONG code, const std::string& problem) {
    run.log.AddMessage(code, kBuildMessage_Error, logTarget, BuildAppText(folderName + ": " + problem), true);
    fs::remove_all(work, ec);
    return code;
  };
  const fs::path source(run.sources.sourceFolder);
  const fs::path database = work / "Database";
  fs::create_directories(database, ec);
  if (ec) return fail(kBuild_CreatePackageError, work.string() + ": " + ec.message());
  // The structure: every target opens it (the client runs its forms and methods against the
  // server's data).
  const fs::path structure = database / (name + ".QZB");
  fs::copy_file(run.sources.structureFile, structure, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(kBuild_CopyFileError, run.sources.structureFile + ": " + ec.message());
  const fs::path alternate = fs::path(run.sources.structureFile).replace_extension(".QZA");
  if (fs::is_regular_file(alternate, ec)) {
    fs::copy_file(alternate, database / (name + ".QZA"), fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(kBuild_CopyFileError, alternate.string() + ": " + ec.message());
  }
  // The users' password verifiers go where logins are checked: the single-user application and
  // the server, never a client, whose logins its server checks.
  const fs::path passwords = VPasswordStore::PathBeside(run.sources.structureFile);
  if (target != 2 && fs::is_regular_file(passwords, ec)) {
    const fs::path copy = VPasswordStore::PathBeside(structure.string());
    fs::copy_file(passwords, copy, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (ec) return fail(kBuild_CopyFileError, passwords.string() + ": " + ec.message());
  }
  std::string problem;
  if (target != 2 && !run.dataFile.empty()) {
    fs::create_directories(database / "Data", ec);
    fs::copy_file(run.dataFile, database / "Data" / (name + ".QZD"), fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(kBuild_CopyFileError, run.dataFile.string() + ": " + ec.message());
    // A journal of the data file travels with it.
    const fs::path journal = fs::path(run.dataFile).replace_extension(".journal");
    if (fs::is_regular_file(journal, ec))
      fs::copy_file(journal, database / "Data" / (name + ".journal"), fs::copy_options::overwrite_existing, ec);
    if (!BuildAppRecordDataFile(structure, "\\Data\\" + name + ".QZD", problem))
      return fail(kBuild_CopyFileError, problem);
  }
  // The application's Resources, Plugins and Components go beside its structure, where the server
  // serves them and a client mirrors them; the folder's own are the program's (its Info.plist).
  // A client takes them from its server as it connects.
  for (const char* folder : {"Resources", "Plugins", "Components"}) {
    if (!BuildAppCopyTree(target == 2 ? fs::path() : source / folder, database / folder, problem))
      return fail(kBuild_CopyFileError, problem);
    fs::create_directories(work / folder, ec);
  }
  // The keys the application reads at start-up.
  const fs::path infoPlist = work / "Resources" / "Info.plist";
  if (!fs::is_regular_file(infoPlist, ec) && !BuildAppWriteFile(infoPlist, BuildAppInfoPlist(name)))
    return fail(kBuild_InfoPlistNotFound, infoPlist.string() + ": cannot be written");
  WriteBuildSettingsInResources(run.settings, BuildAppText((work / "Resources").string()), 1);
  // Without its version keys the client and the server would not check each other's versions.
  if (!BuildAppHasVersionKeys(infoPlist))
    return fail(kBuild_InfoPlistNotFound, infoPlist.string() + ": the build settings could not be written into it");
  if (target == 2) {
    if (run.settings.fAddress.IsEmpty() && run.settings.fPort.IsEmpty())
      run.log.AddMessage(kBuild_NoError, kBuildMessage_Warning, logTarget,
                         BuildAppText(folderName + ": no server address (BuildIPAdress, BuildIPPort): the client asks for one"),
                         false);
    // The built server speaks TLS, and a client never falls back to plain: its address says so.
    VString address(run.settings.fAddress);
    if (!address.IsEmpty() && address.GetUniChar(1) != '^') address.Insert(VString("^"), 1);
    WriteServerLinkFile(address, run.settings.fPort, run.settings.fPublicationName, work.string());
  }
  // The server listens where its clients' link file points.
  if (target == 3 && !run.settings.fPort.IsEmpty()) {
    std::unique_ptr<VXmlPrefsFile> info = OpenPlistFile(BuildAppText(infoPlist.string()));
    if (!info || !SetPlistString(*info, VString("BuildIPPort"), run.settings.fPort) || info->Save() != VE_OK)
      return fail(kBuild_InfoPlistNotFound, infoPlist.string() + ": the server's port could not be written into it");
  }
  // The launcher, the desktop entry and its icon, named after the folder.
  const bool server = target == 3;
  const std::string program = server ? "qzserver" : "qzdeskrun";
  const std::string fallback = server ? run.sources.serverProgram : run.sources.deskrunProgram;
  if (!BuildAppWriteFile(work / folderName, BuildAppLauncher(program, fallback, folderName), true))
    return fail(kBuild_CreatePackageError, "the launcher cannot be written");
  if (!run.icon.empty()) {
    fs::copy_file(run.icon, work / (folderName + ".png"), fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(kBuild_CopyFileError, run.icon.string() + ": " + ec.message());
  }
  const fs::path finalLauncher = fs::absolute(final / folderName);
  const std::string entry = BuildAppDesktopEntry(run.settings, folderName, finalLauncher,
                                                 fs::absolute(final / (folderName + ".png")), server);
  if (!BuildAppWriteFile(work / (folderName + ".desktop"), entry))
    return fail(kBuild_CreatePackageError, "the desktop entry cannot be written");
  // The earlier build is set aside, not removed, until the new one is in its place: whatever fails,
  // the user keeps one whole build.
  const fs::path aside = outFolder / ("." + folderName + ".old");
  const bool hadEarlier = fs::exists(fs::symlink_status(final, ec));
  if (hadEarlier) {
    fs::remove_all(aside, ec);
    fs::rename(final, aside, ec);
    if (ec) return fail(kBuild_CannotDeleteFolder, final.string() + ": " + ec.message());
  }
  fs::rename(work, final, ec);
  if (ec) {
    const std::string problem = final.string() + ": " + ec.message();
    if (hadEarlier) fs::rename(aside, final, ec);
    return fail(failure, problem);
  }
  if (hadEarlier) {
    fs::remove_all(aside, ec);
    if (ec)
      run.log.AddMessage(kBuild_NoError, kBuildMessage_Warning, logTarget,
                         BuildAppText(aside.string() + ": the earlier build cannot be removed: " + ec.message()),
                         false);
  }
  run.log.AddMessage(kBuild_NoError, kBuildMessage_Comment, logTarget,
                     BuildAppText(std::string("The ") + BuildAppTargetName(target) + " was built in " + final.string()),
                     true);
  return kBuild_NoError;
}

}  // namespace

sLONG ReadAndCheckBuildSettings(const std::string& settingsFile, InfoBuild& outSettings, VString& outProblem) {
  std::error_code ec;
  if (!fs::is_regular_file(settingsFile, ec)) {
    outProblem = BuildAppText(settingsFile + ": the build settings are missing");
    return kBuild_ProjectXMLNotFound;
  }
  VXmlPrefsFile document{VFilePath(BuildAppText(settingsFile))};
  // There but not a property list: the file is wrong, not missing.
  if (!document.Load(false)) {
    outProblem = BuildAppText(settingsFile + ": the build settings are not a property list: " + document.GetLastError().ToUTF8());
    return kBuild_NotBuildAppXML;
  }
  xercesc::DOMElement *key, *value, *dict;
  FindPlistEntry(document, VString("BuildName"), key, value, dict);
  if (!dict) {
    outProblem = BuildAppText(settingsFile + ": the build settings are not a property list of keys");
    return kBuild_NotBuildAppXML;
  }
  ReadBuildSettings(document, outSettings);
  const std::string name = outSettings.fApplicationName.ToUTF8();
  if (!IsBuildFolderName(name)) {
    outProblem = BuildAppText("the application name (BuildName) \"" + name + "\" cannot name a folder");
    return kBuild_InvalidAppName;
  }
  if (outSettings.fCurrentVersion <= 0) {
    outProblem = VString("the current version (BuildCurrentVers) must be above 0");
    return kBuild_CurrentVersionNotPositive;
  }
  if (outSettings.fLowestVersion <= 0 || outSettings.fHighestVersion <= 0) {
    outProblem = VString("the accepted versions (BuildRangeVersMin, BuildRangeVersMax) must be above 0");
    return kBuild_VersionNumbersNotPositive;
  }
  if (outSettings.fCurrentVersion < outSettings.fLowestVersion || outSettings.fCurrentVersion > outSettings.fHighestVersion) {
    outProblem = VString("the current version is not between the lowest and the highest accepted versions");
    return kBuild_VersionNotInRange;
  }
  bool valid = true;
  BuildAppTargets(document, valid);
  if (!valid) {
    outProblem = VString("the targets (BuildTargets) must be a list of 1 (single user), 2 (client) and 3 (server)");
    return kBuild_BadTarget;
  }
  return kBuild_NoError;
}

sLONG BuildApplication(const BuildApplicationSources& sources, const std::string& outFolder, LogBuild& log) {
  InfoBuild settings;
  VString problem;
  sLONG result = ReadAndCheckBuildSettings(sources.settingsFile, settings, problem);
  if (result != kBuild_NoError) {
    log.AddMessage(result, kBuildMessage_Error, kBuildTarget_Common, problem, true);
    return result;
  }
  VXmlPrefsFile document{VFilePath(BuildAppText(sources.settingsFile))};
  document.Load(false);
  bool valid = true;
  const std::vector<sLONG> targets = BuildAppTargets(document, valid);
  std::error_code ec;
  const fs::path source(sources.sourceFolder);
  BuildAppTargetRun run{sources, settings, {}, {}, log};
  VString dataFile;
  if (GetPlistString(document, VString("BuildDataFile"), dataFile) && !dataFile.IsEmpty()) {
    run.dataFile = source / dataFile.ToUTF8();
    if (!fs::is_regular_file(run.dataFile, ec)) {
      log.AddMessage(kBuild_FileNotFound, kBuildMessage_Error, kBuildTarget_Common,
                     BuildAppText(run.dataFile.string() + ": the data file to ship (BuildDataFile) is missing"), true);
      return kBuild_FileNotFound;
    }
  }
  const VString& iconSetting = settings.GetProfile(2)->iconPath;
  run.icon = iconSetting.IsEmpty() ? fs::path(sources.defaultIcon) : source / iconSetting.ToUTF8();
  if (!run.icon.empty() && !fs::is_regular_file(run.icon, ec)) {
    log.AddMessage(kBuild_FileNotFound, kBuildMessage_Warning, kBuildTarget_Common,
                   BuildAppText(run.icon.string() + ": the icon is missing; the folders have none"), false);
    run.icon.clear();
  }
  if (!fs::is_regular_file(sources.structureFile, ec)) {
    log.AddMessage(kBuild_FileNotFound, kBuildMessage_Error, kBuildTarget_Common,
                   BuildAppText(sources.structureFile + ": the structure is missing"), true);
    return kBuild_FileNotFound;
  }
  fs::create_directories(outFolder, ec);
  if (!fs::is_directory(outFolder, ec)) {
    log.AddMessage(kBuild_InvalidFolder, kBuildMessage_Error, kBuildTarget_Common,
                   BuildAppText(outFolder + ": the destination folder cannot be made"), true);
    return kBuild_InvalidFolder;
  }
  for (sLONG target : targets) {
    const sLONG code = BuildAppTarget(run, target, fs::path(outFolder));
    if (code != kBuild_NoError && result == kBuild_NoError) result = code;
  }
  return result;
}

bool IsBuildFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name[0] == '.' || name.size() > 200) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7f) return false;
  return true;
}

void WriteServerLinkFile(const VString& address, const VString& port, const VString& publicationName,
                         const std::string& folder) {
  VString serverPath(address);
  if (!port.IsEmpty()) serverPath.AppendCString(":").AppendString(port);
  if (serverPath.IsEmpty()) return;
  const fs::path database = fs::path(folder) / "Database";
  std::error_code ec;
  fs::create_directories(database, ec);
  auto parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters());
  parameters->SetServer(publicationName, serverPath, nullptr);
  VValueBag bag;
  parameters->WriteToBag(bag);
  VString xml;
  if (bag.DumpXML(xml, VString("database_shortcut"), true) != VE_OK) return;
  BuildAppWriteFile(database / "EnginedServer.Qzlink", xml.ToUTF8());
}
