#pragma once
// A fresh temporary folder for a test, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct DeployTestFolder {
  std::filesystem::path path;
  DeployTestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz_deploy_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~DeployTestFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
  std::string Read(const std::filesystem::path& file) const {
    std::ifstream in(file.is_absolute() ? file : path / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};
