#include "platform/win32/KnownFolders.h"

#include <cstdlib>
#include <fstream>

namespace win32 {

std::string GetXdgFolder(const char* variable, const char* homeFallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/" + homeFallback;
}

std::string GetUserConfigFolder() { return GetXdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string GetXdgUserDir(const char* key, const char* homeFallback) {
  std::string name = std::string("XDG_") + key + "_DIR";
  if (const char* value = std::getenv(name.c_str()); value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  std::string homeText = home && home[0] == '/' ? home : "";
  std::string config = GetUserConfigFolder();
  if (!config.empty()) {
    // Lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      if (line.compare(0, name.size() + 1, name + "=") != 0) continue;
      std::string value = line.substr(name.size() + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (value.compare(0, 5, "$HOME") == 0) {
        if (homeText.empty()) return {};
        value = homeText + value.substr(5);
      }
      if (!value.empty() && value[0] == '/') return value;
    }
  }
  if (homeText.empty()) return {};
  return homeText + "/" + homeFallback;
}

std::string GetShellFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_WINDOWS: return "/";
    case CSIDL_SYSTEM: return "/usr/lib";
    case CSIDL_FONTS: return "/usr/share/fonts";
    case CSIDL_COMMON_APPDATA: return "/var/lib";
    case CSIDL_APPDATA: return GetXdgFolder("XDG_DATA_HOME", ".local/share");
    case CSIDL_COMMON_STARTUP: return "/etc/xdg/autostart";
    case CSIDL_STARTUP: return GetUserConfigFolder().empty() ? std::string() : GetUserConfigFolder() + "/autostart";
    case CSIDL_COMMON_STARTMENU: return "/usr/share/applications";
    case CSIDL_STARTMENU: {
      std::string data = GetXdgFolder("XDG_DATA_HOME", ".local/share");
      return data.empty() ? data : data + "/applications";
    }
    case CSIDL_DESKTOPDIRECTORY: return GetXdgUserDir("DESKTOP", "Desktop");
    case CSIDL_PERSONAL: return GetXdgUserDir("DOCUMENTS", "Documents");
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86: return "/opt";
    default: return {};
  }
}

}  // namespace win32
