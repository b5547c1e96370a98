#include "app/base/QzIni.h"

#include <cstdlib>

#include "platform/win32/IniFile.h"

std::string GetQzIniPath() {
  if (const char* explicitPath = std::getenv("QZ_INI"); explicitPath && *explicitPath) return explicitPath;
  std::string folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    folder = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = std::string(home) + "/.config";
  else
    return "QZ.INI";
  return folder + "/Qz/QZ.INI";
}

int ReadIniInt(const char* key, int defaultValue) {
  return win32::GetPrivateProfileInt("Qz", key, defaultValue, GetQzIniPath());
}
