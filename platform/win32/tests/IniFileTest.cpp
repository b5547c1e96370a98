#include "platform/win32/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(IniFile, ReadsIntegersWithDefaults) {
  std::string path = WriteTemp("qz_ini_read.ini",
                               "; comment\r\n[Other]\r\nMAXTIME=1\r\n[qz]\r\n MaxTime = 4096 \r\nSTEPTIME=abc\r\n"
                               "MINTIME=-12x\r\n");
  struct Case {
    const char* key;
    int def;
    int expected;
  } cases[] = {
      {"MAXTIME", 2048, 4096},     // case-insensitive section and key, blanks trimmed
      {"STEPTIME", 128, 128},      // not a number: default
      {"MINTIME", 0, -12},         // leading digits count
      {"TICKSBETWEEN", 7, 7},      // missing key
  };
  for (const Case& c : cases) EXPECT_EQ(win32::GetPrivateProfileInt("Qz", c.key, c.def, path), c.expected) << c.key;
  EXPECT_EQ(win32::GetPrivateProfileInt("Qz", "MAXTIME", 5, path + ".missing"), 5);
  std::remove(path.c_str());
}

TEST(IniFile, WriteReplacesAddsAndRemoves) {
  std::string path = WriteTemp("qz_ini_write.ini", "[Qz]\nA=1\n\n[B]\nX=2\n");
  ASSERT_TRUE(win32::WritePrivateProfileString("Qz", "A", "5", path));
  ASSERT_TRUE(win32::WritePrivateProfileString("Qz", "C", "7", path));
  ASSERT_TRUE(win32::WritePrivateProfileString("New", "K", "v", path));
  EXPECT_EQ(win32::GetPrivateProfileInt("Qz", "A", 0, path), 5);
  EXPECT_EQ(win32::GetPrivateProfileInt("Qz", "C", 0, path), 7);
  EXPECT_EQ(win32::GetPrivateProfileInt("B", "X", 0, path), 2);
  EXPECT_EQ(win32::GetPrivateProfileString("New", "K", "", path), "v");
  ASSERT_TRUE(win32::WritePrivateProfileString("Qz", "A", "", path, true));
  EXPECT_EQ(win32::GetPrivateProfileInt("Qz", "A", -1, path), -1);
  std::remove(path.c_str());
}

}  // namespace
