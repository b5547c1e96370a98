#include "maintenance/archive/VArchiveNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

using namespace nexa;
namespace fs = std::filesystem;

namespace {

std::string Number(sLONG n) {
  char text[24];
  std::snprintf(text, sizeof text, "[%04d]", n);
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The pattern itself, or it followed by "." and decimal digits only.
bool Belongs(const std::string& name, const std::string& pattern) {
  if (name.compare(0, pattern.size(), pattern) != 0) return false;
  std::string rest = name.substr(pattern.size());
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string InFolder(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

}  // namespace

std::string GetArchiveBaseName(const std::string& dataPath) { return fs::path(dataPath).stem().string(); }

std::string MakeArchiveName(const std::string& folder, const std::string& dataPath, sLONG backupNumber) {
  return InFolder(folder, GetArchiveBaseName(dataPath) + Number(backupNumber + 1) + ".QBK");
}

std::string MakeLogArchiveName(const std::string& folder, const std::string& dataPath, sLONG backupNumber, sLONG sequence) {
  std::string number = Number(backupNumber);
  if (sequence > 1) {
    char text[40];
    std::snprintf(text, sizeof text, "[%04d-%04d]", backupNumber, sequence);
    number = text;
  }
  return InFolder(folder, GetArchiveBaseName(dataPath) + number + ".QBL");
}

void DeleteArchivesOfNumber(const std::string& folder, const std::string& dataPath, sLONG n,
                            std::vector<std::string>* archives, std::vector<std::string>* journals) {
  std::string base = GetArchiveBaseName(dataPath);
  std::string archive = Lower(base + Number(n) + ".qbk");
  std::string journal = Lower(base + Number(n - 1) + ".qbl");
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string name = Lower(file.filename().string());
    std::vector<std::string>* list = nullptr;
    if (archives && n >= 1 && Belongs(name, archive))
      list = archives;
    else if (journals && n >= 1 && Belongs(name, journal))
      list = journals;
    if (list && fs::remove(file, ec)) list->push_back(file.string());
  }
}

void DeleteOldestBackup(const std::string& folder, const std::string& dataPath, sLONG backupNumber, sLONG keep,
                        std::vector<std::string>* archives, std::vector<std::string>* journals) {
  DeleteArchivesOfNumber(folder, dataPath, backupNumber - keep + 1, archives, journals);
}
