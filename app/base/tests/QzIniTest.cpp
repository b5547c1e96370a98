#include "app/base/QzIni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(QzIni, ReadsSectionQzOfTheFileNamedByQZ_INI) {
  std::string path = (std::filesystem::temp_directory_path() / "qz_app_base_QZ.INI").string();
  std::ofstream(path) << "[Qz]\nMAXTIME=4096\nSTEPTIME=x\n";
  setenv("QZ_INI", path.c_str(), 1);
  EXPECT_EQ(GetQzIniPath(), path);
  EXPECT_EQ(ReadIniInt("MAXTIME", 2048), 4096);
  EXPECT_EQ(ReadIniInt("STEPTIME", 128), 128);
  EXPECT_EQ(ReadIniInt("MINTIME", 0), 0);
  std::filesystem::remove(path);
}

TEST(QzIni, FallsBackOnTheUserConfigurationFolder) {
  unsetenv("QZ_INI");
  setenv("XDG_CONFIG_HOME", "/tmp/qz-config-home", 1);
  EXPECT_EQ(GetQzIniPath(), "/tmp/qz-config-home/Qz/QZ.INI");
}
