#include "database/VQzCacheLog.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "database/VQzDatabase.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/storex/CDBQzManager.h"
#include "runtime/ProgramVersion.h"
#include "runtime/StandardFolder.h"

namespace fs = std::filesystem;
using nexa::sLONG;

namespace {

struct CacheLogState {
  std::mutex lock;
  std::ofstream file;
  std::string path;
  sLONG level = 0;
};

CacheLogState& TheCacheLog() {
  static CacheLogState state;
  return state;
}

std::string LocalStamp(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// "15s" is seconds, a plain number minutes; 0 when unset (the engine writes at every commit).
sLONG FlushDelaySeconds(const nexa::VPreferences* p) {
  nexa::VString text;
  if (!p || !p->GetStringPref("database/cache", "flush_buffer_delay", text) || text.IsEmpty()) return 0;
  const std::string t = text.ToUTF8();
  const sLONG n = sLONG(std::strtol(t.c_str(), nullptr, 10));
  return t.back() == 's' ? n : n * 60;
}

// The cache settings as the log names them, each line ended by a carriage return.
std::string CacheSettingsText(const nexa::VPreferences* p) {
  auto l = [&](const char* key, sLONG d) { return std::to_string(p ? p->GetLongPref("database/cache", key, d) : d); };
  auto b = [&](const char* key, bool d) { return std::string((p ? p->GetBooleanPref("database/cache", key, d) : d) ? "1" : "0"); };
  return "Adaptative\t" + b("adaptative", true) + "\r" + "Fixed size\t" + l("size_fixed", 200) + "\r" + "Reserved\t" +
         l("size_reserved", 512) + "\r" + "Percentage\t" + l("percentage", 50) + "\r" + "Min\t" + l("size_minimum", 100) +
         "\r" + "Max\t" + l("size_maximum", 400) + "\r" + "In physical memory\t" + b("keep_in_physical_memory", false) +
         "\r" + "Flush buffers every\t" + std::to_string(FlushDelaySeconds(p)) + "s\r" + "Min size to free in cache\t0\r";
}

void WriteFigures(CacheLogState& log, const char* moment) {
  const nexa::sLONG8 size = nexa::CDBQzManager::RetainManager()->GetCacheSize();
  log.file << LocalStamp("%Y-%m-%dT%H:%M:%S") << "\t" << moment << "\tcache_size\t" << size << "\n";
  log.file.flush();
}

}  // namespace

bool VQzCacheLog::Start(VQzDatabase& database, sLONG level) {
  Stop();
  const fs::path folder = GetStandardFolder(44, true, &database);
  if (folder.empty()) return false;
  CacheLogState& log = TheCacheLog();
  std::lock_guard<std::mutex> lock(log.lock);
  const std::string path = (folder / ("CacheLog_" + LocalStamp("%Y-%m-%dT%H-%M-%S") + ".txt")).string();
  log.file.open(path, std::ios::out | std::ios::app);
  if (!log.file) return false;
  log.path = path;
  log.level = level;
  log.file << "mem_stats_level\t" << level << "\n"
           << "structure_path\t" << database.GetStructureFilePath().string() << "\n"
           << "data_path\t" << database.GetDataFilePath().string() << "\n"
           << "application_version\t" << GetProgramVersionText() << " build 0\n"
           << "cache_settings\t" << CacheSettingsText(database.GetPreferences()) << "\n";
  WriteFigures(log, "started");
  return true;
}

void VQzCacheLog::Stop() {
  CacheLogState& log = TheCacheLog();
  std::lock_guard<std::mutex> lock(log.lock);
  if (!log.file.is_open()) return;
  WriteFigures(log, "stopped");
  log.file.close();
  log.level = 0;
}

bool VQzCacheLog::IsRunning() {
  CacheLogState& log = TheCacheLog();
  std::lock_guard<std::mutex> lock(log.lock);
  return log.file.is_open();
}

std::string VQzCacheLog::GetPath() {
  CacheLogState& log = TheCacheLog();
  std::lock_guard<std::mutex> lock(log.lock);
  return log.path;
}
