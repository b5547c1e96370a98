#include "design/deploy/BuiltApplicationFolder.h"

#include <cstdlib>
#include <vector>

#include "design/deploy/BuildApplication.h"
#include "design/deploy/BuildPlist.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"
#include "resources/VXmlPrefs.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

bool BuiltFolderReadBag(const fs::path& file, VValueBag& bag) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  VFile source{VFilePath(VString(file.string().c_str()))};
  std::vector<uBYTE> bytes;
  if (source.GetContent(bytes) != VE_OK) return false;
  VString root;
  return bag.LoadFromXMLBytes(bytes.data(), VSize(bytes.size()), &root) == VE_OK &&
         root.EqualToString(VString("database_shortcut"));
}

}  // namespace

bool IsBuiltApplicationFolder(const std::string& path) {
  std::error_code ec;
  const fs::path folder(path);
  return fs::is_directory(folder, ec) &&
         (fs::is_directory(folder / "Database", ec) || fs::is_regular_file(folder / "Resources" / "Info.plist", ec));
}

bool ReadBuiltApplicationInfo(const std::string& folder, QzBuiltApplication& out) {
  out = QzBuiltApplication();
  const fs::path file = fs::path(folder) / "Resources" / "Info.plist";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::unique_ptr<VXmlPrefsFile> document = OpenPlistFile(VString(file.string().c_str()));
  VString text;
  bool any = false;
  if (GetPlistString(*document, VString("BuildName"), text)) out.name = text.ToUTF8(), any = true;
  if (GetPlistString(*document, VString("PublishName"), text)) out.publishName = text.ToUTF8(), any = true;
  if (GetPlistString(*document, VString("BuildHardLink"), text)) out.hardLink = text.ToUTF8(), any = true;
  any = GetPlistLong(*document, VString("BuildCurrentVers"), out.currentVersion) || any;
  any = GetPlistLong(*document, VString("BuildRangeVersMin"), out.lowestVersion) || any;
  any = GetPlistLong(*document, VString("BuildRangeVersMax"), out.highestVersion) || any;
  GetPlistBoolean(*document, VString("NoQueryForUpgrade"), out.noQueryForUpgrade);
  if (GetPlistString(*document, VString("BuildIPPort"), text)) out.port = text.ToUTF8();
  out.built = any;
  return any;
}

fs::path GetBuiltApplicationUserFolder(const std::string& buildName) {
  if (!IsBuildFolderName(buildName)) return {};
  fs::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    base = config;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    base = fs::path(home) / ".config";
  else
    return {};
  return base / "Qz" / buildName;
}

bool WriteBuiltApplicationStartupLink(const std::string& buildName, const std::string& structure,
                                      const std::string& dataFile) {
  const fs::path folder = GetBuiltApplicationUserFolder(buildName);
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  VValueBag bag;
  bag.SetString("database_name", VString(structure.c_str()));
  bag.SetString("datafile_path", VString(dataFile.c_str()));
  VString xml;
  if (bag.DumpXML(xml, VString("database_shortcut"), true) != VE_OK) return false;
  const std::string bytes = xml.ToUTF8();
  VFile target{VFilePath(VString((folder / "startup.qzlink").string().c_str()))};
  return target.SetContent(bytes.data(), VSize(bytes.size())) == VE_OK;
}

bool OpenBuiltApplicationFolder(const std::string& folderPath, BuiltApplicationFolder& out, std::string& problem) {
  out = BuiltApplicationFolder();
  std::error_code ec;
  const fs::path folder = fs::absolute(fs::path(folderPath), ec).lexically_normal();
  out.folder = folder.string();
  ReadBuiltApplicationInfo(out.folder, out.info);
  const fs::path database = folder / "Database";
  // The structure named after the application, else the only one there.
  std::vector<fs::path> structures;
  if (IsBuildFolderName(out.info.name) && fs::is_regular_file(database / (out.info.name + ".QZB"), ec)) {
    structures.push_back(database / (out.info.name + ".QZB"));
  } else {
    for (const auto& entry : fs::directory_iterator(database, ec))
      if (entry.is_regular_file(ec) && (entry.path().extension() == ".QZB" || entry.path().extension() == ".QZC"))
        structures.push_back(entry.path());
  }
  if (structures.size() != 1) {
    problem = structures.empty() ? folder.string() + ": no structure in its Database folder"
                                 : folder.string() + ": more than one structure in its Database folder";
    return false;
  }
  out.structureFile = structures.front().string();
  VValueBag link;
  if (BuiltFolderReadBag(database / "EnginedServer.Qzlink", link)) {
    VString text;
    if (link.GetString("server_path", text)) out.serverPath = text.ToUTF8();
    if (link.GetString("server_database_name", text)) out.serverDatabaseName = text.ToUTF8();
  }
  // The data file the user chose last, while it is there.
  VValueBag startup;
  const fs::path user = GetBuiltApplicationUserFolder(out.info.name);
  if (!user.empty() && BuiltFolderReadBag(user / "startup.qzlink", startup)) {
    VString text;
    if (startup.GetString("datafile_path", text) && fs::is_regular_file(text.ToUTF8(), ec))
      out.startupDataFile = text.ToUTF8();
  }
  return true;
}
