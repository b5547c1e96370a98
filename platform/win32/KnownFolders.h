#pragma once
// The user's folders of this system: the XDG base directories.
#include <string>

namespace win32 {

// An XDG base directory: the environment variable when it holds an absolute path, else the
// fallback under $HOME (such as ".config"); empty without either.
std::string GetXdgFolder(const char* variable, const char* homeFallback);
// $XDG_CONFIG_HOME, or ~/.config.
std::string GetUserConfigFolder();

}  // namespace win32
