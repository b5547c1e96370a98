#include "platform/fenestra/VFileIcon.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nexa {

namespace {

namespace fs = std::filesystem;

const char* const kThemes[] = {"Adwaita", "hicolor"};
const int kSizes[] = {8, 16, 22, 24, 32, 48, 64, 96, 128, 256, 512};

std::vector<fs::path> DataFolders() {
  std::vector<fs::path> folders;
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/')
    folders.emplace_back(home);
  else if (const char* user = std::getenv("HOME"); user && *user)
    folders.push_back(fs::path(user) / ".local/share");
  std::string dirs = std::getenv("XDG_DATA_DIRS") && *std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS")
                                                                                      : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    if (colon > start) folders.emplace_back(dirs.substr(start, colon - start));
    start = colon + 1;
  }
  return folders;
}

std::string IconName(const VFilePath& path, std::string& context) {
  if (path.IsFolder()) {
    context = "places";
    return "folder";
  }
  context = "mimetypes";
  VString extension;
  path.GetExtension(extension);
  std::string e = extension.ToUTF8();
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (e == "pdf") return "application-pdf";
  if (e == "png" || e == "jpg" || e == "jpeg" || e == "gif" || e == "tif" || e == "tiff" || e == "bmp" || e == "svg")
    return "image-x-generic";
  if (e == "zip" || e == "gz" || e == "tar") return "package-x-generic";
  if (e == "html" || e == "htm") return "text-html";
  return "text-x-generic";
}

bool FindIcon(const std::string& context, const std::string& name, sLONG size, fs::path& out) {
  std::error_code ec;
  for (const fs::path& data : DataFolders()) {
    for (const char* theme : kThemes) {
      fs::path best;
      int bestSize = 0;
      for (int candidate : kSizes) {
        std::string dimension = std::to_string(candidate) + "x" + std::to_string(candidate);
        fs::path file = data / "icons" / theme / dimension / context / (name + ".png");
        if (!fs::is_regular_file(file, ec)) continue;
        // The exact size, else the next larger one, else the largest there is.
        bool better = bestSize == 0 || (bestSize < size && candidate > bestSize) ||
                      (candidate >= size && candidate < bestSize);
        if (better) {
          best = file;
          bestSize = candidate;
        }
      }
      if (bestSize != 0) {
        out = best;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool GetFileIconData(const VFilePath& path, sLONG size, std::vector<uint8_t>& outPNG) {
  outPNG.clear();
  if (path.IsEmpty()) return false;
  std::string context;
  std::string name = IconName(path, context);
  fs::path file;
  if (!FindIcon(context, name, size, file) && !(context == "mimetypes" && FindIcon(context, "text-x-generic", size, file)))
    return false;
  std::ifstream in(file, std::ios::binary);
  outPNG.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !outPNG.empty();
}

}  // namespace nexa
