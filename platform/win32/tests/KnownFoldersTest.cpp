#include "platform/win32/KnownFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets environment variables for a scope and puts the previous values back.
class StEnvironment {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    fSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    const char* old = std::getenv(name);
    fSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::unsetenv(name);
  }
  ~StEnvironment() {
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST(KnownFolders, UserFoldersComeFromUserDirsThenTheHome) {
  std::filesystem::path config = std::filesystem::temp_directory_path() / "qz_known_folders";
  std::filesystem::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                              "XDG_DESKTOP_DIR=\"/srv/desk\"\n";
  StEnvironment environment;
  environment.Set("HOME", "/home/tester");
  environment.Set("XDG_CONFIG_HOME", config.string());
  environment.Unset("XDG_DOCUMENTS_DIR");
  environment.Unset("XDG_DESKTOP_DIR");
  environment.Unset("XDG_MUSIC_DIR");
  EXPECT_EQ(win32::GetShellFolderPath(win32::CSIDL_PERSONAL), "/home/tester/Dokumente");
  EXPECT_EQ(win32::GetShellFolderPath(win32::CSIDL_DESKTOPDIRECTORY), "/srv/desk");
  EXPECT_EQ(win32::GetXdgUserDir("MUSIC", "Music"), "/home/tester/Music");
  environment.Set("XDG_DOCUMENTS_DIR", "/data/docs");
  EXPECT_EQ(win32::GetShellFolderPath(win32::CSIDL_PERSONAL), "/data/docs");
  EXPECT_EQ(win32::GetShellFolderPath(win32::CSIDL_STARTUP), config.string() + "/autostart");
  EXPECT_EQ(win32::GetShellFolderPath(win32::CSIDL_FAVORITES), "");
  std::filesystem::remove_all(config);
}

}  // namespace
