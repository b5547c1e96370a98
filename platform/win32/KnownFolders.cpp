#include "platform/win32/KnownFolders.h"

#include <cstdlib>

namespace win32 {

std::string GetXdgFolder(const char* variable, const char* homeFallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/" + homeFallback;
}

std::string GetUserConfigFolder() { return GetXdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace win32
