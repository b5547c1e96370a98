#pragma once
// The user's folders of this system: the XDG base directories.
#include <string>

namespace win32 {

// An XDG base directory: the environment variable when it holds an absolute path, else the
// fallback under $HOME (such as ".config"); empty without either.
std::string GetXdgFolder(const char* variable, const char* homeFallback);
// $XDG_CONFIG_HOME, or ~/.config.
std::string GetUserConfigFolder();
// A user folder of xdg-user-dirs ("DESKTOP", "DOCUMENTS"...): the $XDG_<KEY>_DIR variable, else
// the line of user-dirs.dirs in the config folder, else ~/homeFallback; empty without a home.
std::string GetXdgUserDir(const char* key, const char* homeFallback);

// The Windows shell folders (CSIDL numbers) as this system has them; empty for those it has not.
enum ShellFolder : int {
  CSIDL_DESKTOPDIRECTORY = 0x10,
  CSIDL_FAVORITES = 0x06,
  CSIDL_FONTS = 0x14,
  CSIDL_PERSONAL = 0x05,
  CSIDL_STARTMENU = 0x0B,
  CSIDL_STARTUP = 0x07,
  CSIDL_APPDATA = 0x1A,
  CSIDL_COMMON_APPDATA = 0x23,
  CSIDL_COMMON_STARTMENU = 0x16,
  CSIDL_COMMON_STARTUP = 0x18,
  CSIDL_SYSTEM = 0x25,
  CSIDL_WINDOWS = 0x24,
  CSIDL_PROGRAM_FILES = 0x26,
  CSIDL_PROGRAM_FILESX86 = 0x2A,
};
// The folder's path (without a trailing "/"); empty when the system has no such folder.
std::string GetShellFolderPath(int csidl);

}  // namespace win32
