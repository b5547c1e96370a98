#include "design/deploy/ClientPackages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "design/deploy/BuildApplication.h"
#include "design/deploy/BuildPlist.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/LogBuild.h"
#include "design/deploy/WindowsExecutable.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/win32/ResourceUpdate.h"
#include "resources/ResourceFileEdits.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kPackageLanguages[] = {1036, 1029, 1033, 1031, 1040, 1041, 1034};

VString PackageText(const std::string& text) { return VString(text.c_str()); }

// The settings' document, or null when it does not load.
std::unique_ptr<VXmlPrefsFile> PackageSettings(const std::string& settingsFile) {
  std::error_code ec;
  if (!fs::is_regular_file(settingsFile, ec)) return nullptr;
  auto document = std::make_unique<VXmlPrefsFile>(VFilePath(PackageText(settingsFile)));
  if (!document->Load(false)) return nullptr;
  return document;
}

// The icon the settings name: "NAME.ext" in the package's sub-folder they name; empty when none.
// A Windows package takes "Icon" unless the server runs elsewhere; a Mac one takes "OtherIcon"
// when the server runs Windows.
fs::path PackageIconOfSettings(VXmlPrefs& settings, const fs::path& package, bool mac, const char* extension) {
  VString platform, icon, folder;
  const bool known = GetPlistString(settings, VString("ServerPlatform"), platform);
  const bool win = platform.EqualToStringRaw(VString("win"));
  const bool other = known && (mac ? win : !win);
  GetPlistString(settings, VString(other ? "OtherIcon" : "Icon"), icon);
  GetPlistString(settings, VString(other ? "OtherIconFolder" : "IconFolder"), folder);
  if (icon.IsEmpty() || !IsBuildFolderName(icon.ToUTF8()) || (!folder.IsEmpty() && !IsBuildFolderName(folder.ToUTF8())))
    return {};
  return package / folder.ToUTF8() / (icon.ToUTF8() + "." + extension);
}

void PackageForEachLproj(const fs::path& resources, const std::function<void(const fs::path&)>& visit) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(resources, ec))
    if (entry.is_directory(ec) && entry.path().extension() == ".lproj") folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) visit(folder);
}

}  // namespace

// --- Windows --------------------------------------------------------------------------------------

void CustomizeWindowsExecutable(const std::string& executable, const InfoBuild& settings, sLONG kind) {
  for (uint16_t language : kPackageLanguages) WriteVersionStrings(PackageText(executable), language, settings, kind);
  const InfoBuildProfile* profile = settings.GetProfile(kind);
  if (!profile || profile->localizedName.IsEmpty()) return;
  PackageForEachLproj(fs::path(executable).parent_path() / "Resources", [&](const fs::path& lproj) {
    SetFileStringListItem((lproj / "Localized.rsrc").string(), 13, 1, profile->localizedName);
  });
}

sLONG PersonalizeWindowsClient(const std::string& settingsFile, const std::string& packageFolder,
                               const std::string* iconFile) {
  std::unique_ptr<VXmlPrefsFile> document = PackageSettings(settingsFile);
  if (!document) return kBuild_ProjectXMLNotFound;
  InfoBuild settings;
  ReadBuildSettings(*document, settings);
  const std::string client = settings.fApplicationName.ToUTF8() + " Client";
  std::error_code ec;
  const fs::path package(packageFolder);
  if (!fs::is_directory(package, ec)) return 0;
  WriteServerLinkFile(settings.fAddress, settings.fPort, settings.fPublicationName, package.string());
  std::string engine, resourceFile;
  FindEngineFile(package.string(), engine);
  if (!engine.empty()) FindEngineResourceFile(engine, resourceFile);
  fs::path executable;
  if (!engine.empty() && IsBuildFolderName(client)) {
    executable = fs::path(engine).parent_path() / (client + ".exe");
    fs::rename(engine, executable, ec);
    if (ec) executable.clear();
  }
  if (!resourceFile.empty() && IsBuildFolderName(client)) {
    const fs::path renamed = fs::path(resourceFile).parent_path() / (client + ".rsr");
    fs::rename(resourceFile, renamed, ec);
    if (!ec) WriteBuildSettingsInResources(settings, PackageText(renamed.parent_path().string()), 1);
  }
  win32::OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (win32::GetVersionExA(&version) && version.dwPlatformId == win32::VER_PLATFORM_WIN32_NT) {
    fs::path icon = iconFile ? fs::path(*iconFile) : PackageIconOfSettings(*document, package, false, "ico");
    if (!icon.empty() && fs::is_regular_file(icon, ec) && !executable.empty() && fs::is_regular_file(executable, ec))
      ReplaceExecutableIconFromFiles(PackageText(icon.string()), PackageText(executable.string()));
  }
  if (!executable.empty() && fs::is_regular_file(executable, ec)) CustomizeWindowsExecutable(executable.string(), settings, 2);
  return 0;
}

// --- Mac ------------------------------------------------------------------------------------------

void NormalizeAppName(VString& out, const VString& name) {
  out = name;
  if (VIntlMgr* intl = VIntlMgr::GetDefaultMgr()) intl->NormalizeString(out, eNormalizeC);
  std::string text = out.ToUTF8();
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '/' || c == '\0'; }), text.end());
  out = PackageText(text);
}

VString CreatorCodeText(sLONG creator) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += char(uint8_t(uint32_t(creator) >> (8 * i)));
  VString out;
  out.FromBlock(text.data(), VSize(text.size()), VTC_MAC_ROMAN);
  return out;
}

void StripInfoPlistStrings(const std::string& stringsFile) {
  std::ifstream in(stringsFile, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // A byte-order mark says how the file is written; without one it is UTF-16, little-endian.
  CharSet set = VTC_UTF_16_SMALLENDIAN;
  size_t skip = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) set = VTC_UTF_8, skip = 3;
  else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) set = VTC_UTF_16_BIGENDIAN, skip = 2;
  else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) skip = 2;
  VString text;
  text.FromBlock(bytes.data() + skip, VSize(bytes.size() - skip), set);
  std::u16string chars;
  for (VIndex i = 0; i < text.GetLength(); ++i) chars.push_back(char16_t(text[i]));
  // Carriage returns read as line feeds.
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] != u'\r') continue;
    if (i + 1 < chars.size() && chars[i + 1] == u'\n') chars.erase(i, 1);
    else chars[i] = u'\n';
  }
  bool changed = false;
  for (const char16_t* key : {u"CFBundleGetInfoString", u"NSHumanReadableCopyright"}) {
    const size_t at = chars.find(key);
    if (at == std::u16string::npos) continue;
    const size_t end = chars.find(u'\n', at);
    if (end == std::u16string::npos) continue;
    chars.erase(at, end - at + 1);
    changed = true;
  }
  if (!changed) return;
  std::string out = "\xFF\xFE";
  for (char16_t c : chars) out += char(c & 0xFF), out += char(c >> 8);
  VFile target{VFilePath(PackageText(stringsFile))};
  target.SetContent(out.data(), VSize(out.size()));
}

void CustomizeMacBundle(const std::string& bundle, const InfoBuild& settings, sLONG kind) {
  const InfoBuildProfile* profile = settings.GetProfile(kind);
  const InfoBuildProfile empty;
  if (!profile) profile = &empty;
  const fs::path contents = fs::path(bundle) / "Contents";
  std::unique_ptr<VXmlPrefsFile> info = OpenBundleInfoPlist(PackageText(bundle));
  VString executable;
  GetPlistString(*info, VString("CFBundleExecutable"), executable);
  // The bundle's own word names a file inside it: a name that leaves the bundle names none.
  if (!IsBuildFolderName(executable.ToUTF8())) executable.Clear();
  const fs::path resourceFile = contents / "Resources" / (executable.ToUTF8() + ".rsrc");
  if (profile->creator != 0) SetPlistString(*info, VString("CFBundleSignature"), CreatorCodeText(profile->creator));
  if (!profile->iconPath.IsEmpty() && !executable.IsEmpty()) {
    fs::path icon(profile->iconPath.ToUTF8());
    if (icon.is_relative()) icon = fs::path(bundle).parent_path() / icon;
    CopyFileIntoIconResource(icon.string(), resourceFile.string(), 205);
  }
  std::error_code ec;
  const fs::path extensions = fs::path(bundle).parent_path() / "Qz Extensions";
  if (!profile->extensionsFolder.IsEmpty() && IsBuildFolderName(profile->extensionsFolder.ToUTF8()) &&
      fs::is_directory(extensions, ec)) {
    fs::rename(extensions, fs::path(bundle).parent_path() / profile->extensionsFolder.ToUTF8(), ec);
    if (!executable.IsEmpty()) SetFileStringListItem(resourceFile.string(), 10135, 5, profile->extensionsFolder);
  }
  info->Save();
  PackageForEachLproj(contents / "Resources", [&](const fs::path& lproj) {
    if (!profile->localizedName.IsEmpty()) SetFileStringListItem((lproj / "Localized.rsrc").string(), 13, 1, profile->localizedName);
    if (fs::is_regular_file(lproj / "InfoPlist.strings", ec)) StripInfoPlistStrings((lproj / "InfoPlist.strings").string());
  });
}

sLONG PersonalizeMacClient(const std::string& settingsFile, const std::string& bundleFolder, const std::string* iconFile) {
  std::unique_ptr<VXmlPrefsFile> document = PackageSettings(settingsFile);
  if (!document) return kBuild_ProjectXMLNotFound;
  InfoBuild settings;
  ReadBuildSettings(*document, settings);
  const VString client = PackageText(settings.fApplicationName.ToUTF8() + " Client");
  std::error_code ec;
  const fs::path bundle(bundleFolder);
  if (!fs::is_directory(bundle, ec)) return 0;
  const fs::path contents = bundle / "Contents";
  WriteServerLinkFile(settings.fAddress, settings.fPort, settings.fPublicationName, contents.string());
  std::unique_ptr<VXmlPrefsFile> info = OpenBundleInfoPlist(PackageText(bundle.string()));
  VString executable;
  if (fs::is_directory(contents / "MacOS", ec)) {
    VString old;
    GetPlistString(*info, VString("CFBundleExecutable"), old);
    NormalizeAppName(executable, client);
    if (IsBuildFolderName(executable.ToUTF8())) {
      if (IsBuildFolderName(old.ToUTF8())) {
        fs::rename(contents / "MacOS" / old.ToUTF8(), contents / "MacOS" / executable.ToUTF8(), ec);
        fs::rename(contents / "Resources" / (old.ToUTF8() + ".rsrc"), contents / "Resources" / (executable.ToUTF8() + ".rsrc"), ec);
      }
      SetPlistString(*info, VString("CFBundleExecutable"), executable);
      SetPlistString(*info, VString("CFBundleName"), client);
      SetPlistString(*info, VString("CFBundleDisplayName"), client);
    } else {
      executable.Clear();
    }
  }
  const InfoBuildProfile* profile = settings.GetProfile(2);
  if (profile->creator != 0) SetPlistString(*info, VString("CFBundleSignature"), CreatorCodeText(profile->creator));
  fs::path source = iconFile ? fs::path(*iconFile) : PackageIconOfSettings(*document, bundle, true, "icns");
  int status = !source.empty() && fs::is_regular_file(source, ec) ? 0 : -43;
  fs::path userIcon;
  if (!profile->iconPath.IsEmpty()) {
    status = -1;
    std::string wanted = profile->iconPath.ToUTF8();
    for (char& c : wanted) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& entry : fs::directory_iterator(bundle.parent_path(), ec)) {
      if (!entry.is_regular_file(ec)) continue;
      std::string name = entry.path().filename().string();
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".icns") != 0) continue;
      status = 0;
      if (name == wanted) {
        userIcon = entry.path();
        break;
      }
    }
  }
  if (status == 0 && !executable.IsEmpty()) {
    const fs::path target = contents / "Resources" / (executable.ToUTF8() + ".icns");
    if (!source.empty() && fs::is_regular_file(source, ec)) {
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
      ClearReadOnly(target.string());
      if (fs::is_regular_file(target, ec)) SetPlistString(*info, VString("CFBundleIconFile"), PackageText(executable.ToUTF8() + ".icns"));
    }
  }
  if (!profile->version.IsEmpty()) {
    SetPlistString(*info, VString("CFBundleVersion"), profile->version);
    SetPlistString(*info, VString("CFBundleShortVersionString"), profile->version);
  }
  if (!profile->copyright.IsEmpty()) SetPlistString(*info, VString("NSHumanReadableCopyright"), profile->copyright);
  info->Save();
  info.reset();
  WriteBuildSettingsInContents(settings, PackageText(bundle.string()), 1);
  if (!userIcon.empty() && !executable.IsEmpty())
    CopyIconFileIntoResource(userIcon.string(), (contents / "Resources" / (executable.ToUTF8() + ".rsrc")).string(), 205);
  PackageForEachLproj(contents / "Resources", [&](const fs::path& lproj) {
    if (fs::is_regular_file(lproj / "InfoPlist.strings", ec)) StripInfoPlistStrings((lproj / "InfoPlist.strings").string());
  });
  return 0;
}
