#include "commands/UpdaterServices.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/fundus/VString.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "runtime/StandardFolder.h"

namespace fs = std::filesystem;
using namespace nexa;

bool UpdaterVersion::operator<(const UpdaterVersion& other) const {
  const size_t n = std::max(parts.size(), other.parts.size());
  for (size_t i = 0; i < n; ++i) {
    const sLONG a = i < parts.size() ? parts[i] : 0, b = i < other.parts.size() ? other.parts[i] : 0;
    if (a != b) return a < b;
  }
  return false;
}

bool ParseUpdaterVersion(const std::string& text, UpdaterVersion& out) {
  out.parts.clear();
  std::string numbers = text.substr(0, text.find('('));
  std::stringstream in(numbers);
  std::string part;
  while (std::getline(in, part, '.')) {
    part.erase(0, part.find_first_not_of(" \t"));
    part.erase(part.find_last_not_of(" \t") + 1);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) return false;
    out.parts.push_back(sLONG(std::stol(part)));
  }
  if (out.parts.empty()) return false;
  if (out.parts.size() == 1) out.parts.push_back(0);  // no "." : minor 0
  return true;
}

bool ReadUpdaterVersion(const fs::path& folder, UpdaterVersion& out) {
  std::ifstream in(folder / "Contents" / "Info.plist");
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  static const std::regex key(R"(<key>\s*CFBundleShortVersionString\s*</key>\s*<string>([^<]*)</string>)");
  std::smatch match;
  const std::string text = s.str();
  return std::regex_search(text, match, key) && ParseUpdaterVersion(match[1].str(), out);
}

fs::path GetUpdaterWorkFolder() { return GetProductSystemFolder(7) / "Qz" / "Updater"; }
fs::path GetInstalledUpdaterFolder() { return GetUpdaterWorkFolder() / "bin"; }

bool IsUpdaterInstalled() {
  UpdaterVersion version;
  const fs::path bin = GetInstalledUpdaterFolder();
  return fs::is_directory(bin) && ReadUpdaterVersion(bin, version) && fs::is_regular_file(bin / "Updater.exe");
}

bool InstallUpdater(const fs::path& from, bool) {
  std::error_code ec;
  const fs::path bin = GetInstalledUpdaterFolder();
  fs::create_directories(bin.parent_path(), ec);
  if (fs::exists(bin)) {
    fs::path aside = bin.parent_path() / "bin_old";
    for (int n = 1; fs::exists(aside) && n <= 499; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "bin_old%03d", n);
      aside = bin.parent_path() / name;
    }
    if (fs::exists(aside)) return false;
    fs::rename(bin, aside, ec);
    if (ec) return false;
  }
  // Copied beside, then renamed: an interrupted copy never stands as the installed updater.
  const fs::path partial = bin.parent_path() / "bin.partial";
  fs::remove_all(partial, ec);
  fs::copy(from, partial, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(partial, bin, ec);
  if (ec) fs::remove_all(partial, ec);
  return !ec && fs::is_directory(bin);
}

bool InstallUpdaterFromFolder(const fs::path& folder, sWORD* outError) {
  UpdaterVersion offered, installed;
  if (!ReadUpdaterVersion(folder, offered)) {
    *outError = -10604;
    return false;
  }
  const bool haveInstalled = fs::is_directory(GetInstalledUpdaterFolder()) &&
                             ReadUpdaterVersion(GetInstalledUpdaterFolder(), installed);
  if (haveInstalled && offered < installed) return true;  // a newer one is installed already
  if (!InstallUpdater(folder, haveInstalled && installed == offered)) {
    *outError = -10603;
    return false;
  }
  return true;
}

bool StartUpdaterProcess(const std::string& bundlePath, const std::string& updatePath, bool silent,
                         const std::string& serviceID, const std::string& restartShortcut) {
  const fs::path program = GetInstalledUpdaterFolder() / "Updater.exe";
  if (!fs::is_regular_file(program)) return false;
  VProcessLauncher launcher;
  launcher.SetBinaryPath(VString(program.string().c_str()));
  auto add = [&](const std::string& a) { launcher.AddArgument(VString(a.c_str())); };
  if (silent) add("--silent");
  if (!serviceID.empty()) {
    add("--win-service-id");
    add(serviceID);
  }
  add("--pid");
  add(std::to_string(::getpid()));
  if (!restartShortcut.empty()) {
    add("--restart-params");
    add(restartShortcut);
  }
  add("--log-dir");
  add((GetUpdaterWorkFolder() / "Logs").string());
  add(bundlePath);
  add(updatePath);
  if (!launcher.Start()) return false;
  // It waits for this program to end, then replaces it: it must outlive it.
  launcher.Detach();
  return true;
}

UpdateSettings& GetUpdateSettings() {
  static UpdateSettings settings;
  return settings;
}

std::string FindLatestUpdaterLog(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::string();
  std::string latest;
  std::time_t latestTime = 0;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 19) continue;
    auto number = [&](size_t at, size_t length) {
      const std::string digits = name.substr(at, length);
      return digits.find_first_not_of("0123456789") == std::string::npos ? std::stoi(digits) : 0;
    };
    std::tm t{};
    t.tm_year = number(0, 4) - 1900;
    t.tm_mon = number(5, 2) - 1;
    t.tm_mday = number(8, 2);
    t.tm_hour = number(11, 2);
    t.tm_min = number(14, 2);
    t.tm_sec = number(17, 2);
    t.tm_isdst = -1;
    // A name counts only when each of its six numbers is above 0.
    if (t.tm_year + 1900 <= 0 || t.tm_mon < 0 || t.tm_mday <= 0 || t.tm_hour <= 0 || t.tm_min <= 0 || t.tm_sec <= 0) continue;
    const std::time_t when = std::mktime(&t);
    if (when > latestTime) {
      latestTime = when;
      latest = entry.path().string();
    }
  }
  return latest;
}
