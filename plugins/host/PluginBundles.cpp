#include "plugins/host/PluginBundles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>

#include "app/base/VQzLocalizationManager.h"


namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

std::vector<fs::path> SortedEntries(const fs::path& folder, bool folders, const std::string& extension) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    bool isFolder = it->is_directory(e2);
    if (folders ? isFolder : (!isFolder && it->path().extension() == extension)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

fs::path ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace

std::vector<PluginFolder> GetPluginFolders(const fs::path& structureFile) {
  std::vector<PluginFolder> folders;
  const fs::path exeFolder = ExecutableFolder();
  if (IsFolder(exeFolder / "Plugins")) folders.push_back({exeFolder / "Plugins", kPluginFolderProgram, true, false});
  if (const char* configured = std::getenv("QZ_PLUGIN_FOLDERS")) {
    std::string list = configured;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      fs::path folder = list.substr(start, end - start);
      // Relative entries would follow the current folder: only absolute ones are taken, and one
      // left out is said (once a run).
      if (folder.is_absolute() && IsFolder(folder)) {
        folders.push_back({folder, kPluginFolderProgram, true, false});
      } else if (!folder.empty() && !folder.is_absolute()) {
        static std::set<std::string> told;
        if (told.insert(folder.string()).second)
          std::cerr << "qzdeskrun: QZ_PLUGIN_FOLDERS: \"" << folder.string()
                    << "\" is not an absolute path: no plug-in is loaded from it\n";
      }
      start = end + 1;
    }
  }
  if (!structureFile.empty()) {
    const fs::path base = structureFile.parent_path();
    std::error_code ec;
    if (!exeFolder.empty() && fs::equivalent(base, exeFolder, ec)) return folders;
    const char* allow = std::getenv("QZ_RUN_DATABASE_PLUGINS");
    const bool runs = allow && std::string(allow) == "1";
    for (const char* name : {"Plugins", "WinQzX"})
      if (IsFolder(base / name)) folders.push_back({base / name, kPluginFolderDatabase, runs, false});
    if (IsFolder(base / "MacQzX")) folders.push_back({base / "MacQzX", kPluginFolderDatabase, false, true});
  }
  return folders;
}

std::vector<fs::path> ListPluginsOfFolder(const fs::path& folder) {
  std::vector<fs::path> out = SortedEntries(folder, false, ".so");
  std::vector<fs::path> bundles = SortedEntries(folder, true, "");
  out.insert(out.end(), bundles.begin(), bundles.end());
  return out;
}

bool IsPluginBundle(const fs::path& pluginPath) { return IsFolder(pluginPath); }

fs::path GetPluginLibraryPath(const fs::path& pluginPath) {
  if (!IsPluginBundle(pluginPath)) return pluginPath;
  std::vector<fs::path> libraries = SortedEntries(pluginPath / "Contents" / "Linux64", false, ".so");
  return libraries.empty() ? fs::path() : libraries.front();
}

fs::path FindPluginHelpFile(const fs::path& pluginPath) {
  if (!IsPluginBundle(pluginPath)) return fs::path();
  for (const char* folder : {"Resources", "Linux64"}) {
    std::vector<fs::path> pages;
    for (const char* extension : {".html", ".htm", ".chm"}) {
      std::vector<fs::path> found = SortedEntries(pluginPath / "Contents" / folder, false, extension);
      pages.insert(pages.end(), found.begin(), found.end());
    }
    if (!pages.empty()) return *std::min_element(pages.begin(), pages.end());
  }
  return fs::path();
}

void FindPluginResourceFiles(const fs::path& pluginPath, fs::path& primary, fs::path& secondary) {
  primary.clear();
  secondary.clear();
  std::error_code ec;
  if (IsPluginBundle(pluginPath)) {
    const fs::path code = pluginPath / "Contents" / "Linux64";
    std::vector<fs::path> rsr = SortedEntries(code, false, ".rsr");
    fs::path library = GetPluginLibraryPath(pluginPath);
    fs::path rsrc;
    if (!library.empty()) rsrc = pluginPath / "Contents" / "Resources" / (library.stem().string() + ".rsrc");
    const bool hasRsrc = !rsrc.empty() && fs::is_regular_file(rsrc, ec);
    if (!rsr.empty()) {
      primary = rsr.back();
      if (hasRsrc) secondary = rsrc;
    } else if (hasRsrc) {
      primary = rsrc;
    }
    return;
  }
  for (const char* extension : {".rsr", ".rsrc"}) {
    fs::path candidate = pluginPath;
    candidate.replace_extension(extension);
    if (fs::is_regular_file(candidate, ec)) {
      primary = candidate;
      return;
    }
  }
  primary = pluginPath;
}

bool IsTrustedPluginFile(const fs::path& file, const fs::path& root, std::string* why) {
  auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::error_code ec;
  const fs::path realFile = fs::canonical(file, ec);
  if (ec) return refuse("cannot be resolved");
  const fs::path realRoot = fs::canonical(root, ec);
  if (ec) return refuse("its folder cannot be resolved");
  // The file must stay inside its plug-in folder once links are followed.
  auto [rootEnd, fileIt] = std::mismatch(realRoot.begin(), realRoot.end(), realFile.begin(), realFile.end());
  if (rootEnd != realRoot.end()) return refuse("lies outside its plug-in folder");
  struct stat st {};
  if (::stat(realFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse("is not a regular file");
  const uid_t me = ::geteuid();
  if (st.st_uid != 0 && st.st_uid != me) return refuse("belongs to another user");
  if (st.st_mode & S_IWOTH) return refuse("is writable by others");
  // Every folder up to the root of the file system: one writable by others lets anyone swap the
  // file or a folder on its way (unless it is sticky, like /tmp: then only their owners may
  // replace its entries), and one of another user is that user's to change.
  for (fs::path folder = realFile.parent_path();; folder = folder.parent_path()) {
    struct stat fst {};
    if (::stat(folder.c_str(), &fst) != 0) return refuse("a folder cannot be examined");
    if ((fst.st_mode & S_IWOTH) && !(fst.st_mode & S_ISVTX))
      return refuse("lies in a folder writable by others (" + folder.string() + ")");
    if (fst.st_uid != 0 && fst.st_uid != me) return refuse("lies in a folder of another user (" + folder.string() + ")");
    if (folder == folder.parent_path()) break;
  }
  (void)fileIt;
  return true;
}

namespace {

// The <string> value that follows <key>name</key> in a property list; empty when none.
std::string PropertyListString(const std::string& text, const std::string& name) {
  const std::string key = "<key>" + name + "</key>";
  size_t at = text.find(key);
  if (at == std::string::npos) return std::string();
  at = text.find_first_not_of(" \t\r\n", at + key.size());
  if (at == std::string::npos || text.compare(at, 8, "<string>") != 0) return std::string();
  at += 8;
  const size_t end = text.find("</string>", at);
  if (end == std::string::npos) return std::string();
  std::string raw = text.substr(at, std::min<size_t>(end - at, 1024)), out;
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (size_t i = 0; i < raw.size() && out.size() < 255;) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities)
      if (raw.compare(i, std::strlen(entity), entity) == 0) {
        out += c;
        i += std::strlen(entity);
        replaced = true;
        break;
      }
    if (!replaced) out += raw[i++];
  }
  // A cut text ends before the character that was cut (its continuation bytes and its lead).
  if (out.size() == 255 && uint8_t(out.back()) >= 0x80) {
    while (!out.empty() && (uint8_t(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && (uint8_t(out.back()) & 0xC0) == 0xC0) out.pop_back();
  }
  return out;
}

}  // namespace

PluginBundleInfo ReadPluginBundleInfo(const fs::path& pluginPath) {
  PluginBundleInfo info;
  if (!IsPluginBundle(pluginPath)) return info;
  constexpr std::streamsize kMaxPropertyList = 1 << 16;
  std::ifstream in(pluginPath / "Contents" / "Info.plist", std::ios::binary);
  if (!in) return info;
  std::string text(size_t(kMaxPropertyList), '\0');
  in.read(text.data(), kMaxPropertyList);
  text.resize(size_t(in.gcount()));
  info.version = PropertyListString(text, "CFBundleShortVersionString");
  info.bundleName = PropertyListString(text, "CFBundleName");
  info.copyright = PropertyListString(text, "NSHumanReadableCopyright");
  if (info.copyright.empty()) info.copyright = PropertyListString(text, "CFBundleGetInfoString");
  return info;
}

fs::path PluginLocalizedFolder(const fs::path& pluginPath) {
  std::error_code ec;
  const fs::path resources = pluginPath / "Contents" / "Resources";
  if (!IsPluginBundle(pluginPath) || !fs::is_directory(resources, ec)) return {};
  std::vector<std::string> languages;
  if (VQzLocalizationManager* application = VQzLocalizationManager::GetApplicationManager())
    if (!application->GetLanguage().empty()) languages.push_back(application->GetLanguage());
  languages.push_back("en");
  for (const std::string& language : languages)
    if (fs::is_directory(resources / (language + ".lproj"), ec)) return resources / (language + ".lproj");
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(resources, ec))
    if (entry.path().extension() == ".lproj" && entry.is_directory(ec)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());  // the same one on every run
  return found.empty() ? fs::path() : found.front();
}

std::string ReadStringsFileCopyright(const fs::path& file) {
  constexpr std::uintmax_t kMaxStringsFile = 16384;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxStringsFile) return {};
  std::ifstream in(file, std::ios::binary);
  std::string text(size_t(size), '\0');
  if (!in.read(text.data(), std::streamsize(size))) return {};
  size_t key = text.find("NSHumanReadableCopyright");
  if (key == std::string::npos) key = text.find("CFBundleGetInfoString");
  if (key == std::string::npos) return {};
  // The value follows the "=" (a quoted key's own closing quote is not the value's opening one).
  const size_t equals = text.find('=', key);
  const size_t open = equals == std::string::npos ? equals : text.find('"', equals);
  const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  if (close == std::string::npos || close - open - 1 <= 1) return {};
  return text.substr(open + 1, close - open - 1);
}
