#pragma once
// Where plug-ins are looked for and how one lies on disk. A plug-in is a loose library
// "NAME.so" in a plug-in folder, or a bundle folder holding Contents/Linux64/NAME.so, its
// manifest Contents/manifest.json and its resources (Contents/Linux64/*.rsr,
// Contents/Resources/NAME.rsrc).
//
// Code runs only from the program's "Plugins" folder and from the folders the administrator
// names in QZ_PLUGIN_FOLDERS (colon separated). The folders beside a database ("Plugins",
// "WinQzX", "MacQzX") travel with the database when it is copied: their plug-ins are described
// (their commands are known, calling one reports that it is not loaded) unless the environment
// setting QZ_RUN_DATABASE_PLUGINS=1 allows their code.
#include <filesystem>
#include <string>
#include <vector>

class VQzDatabase;

constexpr int kPluginFolderProgram = 3;
constexpr int kPluginFolderDatabase = 0;

struct PluginFolder {
  std::filesystem::path path;
  int kind = kPluginFolderProgram;
  bool runsCode = true;      // false: descriptions only
  bool macLayout = false;    // the Mac legacy folder: descriptions only, always
};

// The existing plug-in folders in load order: the program's, the configured ones, then the
// database's (none when the structure lies in the executable's folder).
std::vector<PluginFolder> GetPluginFolders(const std::filesystem::path& structureFile);

// The folder's plug-ins in load order: loose libraries first, then bundles, each by name.
std::vector<std::filesystem::path> ListPluginsOfFolder(const std::filesystem::path& folder);

bool IsPluginBundle(const std::filesystem::path& pluginPath);
// A bundle's library (the first "*.so" of Contents/Linux64, by name), empty when it has none; a
// loose library itself.
std::filesystem::path GetPluginLibraryPath(const std::filesystem::path& pluginPath);
// The primary and secondary resource files (empty when none): a bundle's Contents/Linux64/*.rsr
// (the last by name) then Contents/Resources/<library name>.rsrc; a loose library's NAME.rsr,
// else NAME.rsrc, else the library itself.
void FindPluginResourceFiles(const std::filesystem::path& pluginPath, std::filesystem::path& primary,
                             std::filesystem::path& secondary);

// A bundle's help page: the first file by name ending in "html", "htm" or "chm" of its
// Contents/Resources, else of Contents/Linux64; empty when it has none, and for a loose library.
std::filesystem::path FindPluginHelpFile(const std::filesystem::path& pluginPath);

// What Contents/Info.plist of a bundle says: "CFBundleShortVersionString", "CFBundleName" and
// "NSHumanReadableCopyright" (else "CFBundleGetInfoString"); empty for what it lacks and for a
// loose library. The file is read only up to a bound and its texts are cut to 255 bytes.
struct PluginBundleInfo {
  std::string version, bundleName, copyright;  // UTF-8
};
PluginBundleInfo ReadPluginBundleInfo(const std::filesystem::path& pluginPath);

// A bundle's localized resources folder: Contents/Resources/<language>.lproj for the
// application's language, else English, else the first ".lproj" folder there; empty without one.
std::filesystem::path PluginLocalizedFolder(const std::filesystem::path& pluginPath);
// The copyright of a strings file (InfoPList.strings): the quoted text after the "=" of
// "NSHumanReadableCopyright", else of "CFBundleGetInfoString"; empty when the file is missing,
// larger than 16 KB, or the text is a single character or none.
std::string ReadStringsFileCopyright(const std::filesystem::path& file);

// Whether code may be loaded from `file` found under `root`: a regular file (after links) that
// lies inside root, owned by root or by this user, and neither it nor a folder from root down to
// it writable by others. `why` tells the reason of a refusal.
bool IsTrustedPluginFile(const std::filesystem::path& file, const std::filesystem::path& root, std::string* why);
