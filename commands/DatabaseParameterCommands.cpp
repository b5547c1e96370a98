// Database parameters: numeric selectors over the database's own settings, the scheduler
// presets, the running web and SQL servers, the PHP interpreters, the engine's sequence counters
// and a few values kept per process. Selectors whose services are not part of this program
// answer their neutral value and change nothing (each says so below).
#include "commands/DatabaseParameterCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "app/base/VQzCoreApplication.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "database/VQzCacheLog.h"
#include "database/VQzSettingsWriter.h"
#include "database/VWebRequestSizeResource.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/fenestra/VSpellChecker.h"
#include "platform/fundus/VTLSCiphers.h"
#include "platform/linkwire/VTCPEndPoint.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzSchedulerSettings.h"
#include "runtime/Security.h"
#include "runtime/VQzLegacyGlobals.h"
#include "sql/SQLServerSettings.h"
#include "web/VWebServer.h"
#include "xml/php/VPHPFastCGIHandler.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VPreferences;
using nexa::VString;

namespace {

// What one call acts on: the settings it reads, where it writes them, and the process.
struct ParameterScope {
  VPreferences* settings = nullptr;  // read (and written when there is no database)
  VQzDatabase* database = nullptr;   // its own settings are written through a settings writer
  VDBLanguageContext* context = nullptr;

  sLONG GetLong(const char* path, const char* key, sLONG defaultValue) const {
    std::lock_guard<std::recursive_mutex> lock(VQzSettingsWriter::GetSettingsLock());
    return settings ? settings->GetLongPref(path, key, defaultValue) : defaultValue;
  }
  bool GetBoolean(const char* path, const char* key, bool defaultValue) const {
    std::lock_guard<std::recursive_mutex> lock(VQzSettingsWriter::GetSettingsLock());
    return settings ? settings->GetBooleanPref(path, key, defaultValue) : defaultValue;
  }
  bool GetString(const char* path, const char* key, VString& out) const {
    std::lock_guard<std::recursive_mutex> lock(VQzSettingsWriter::GetSettingsLock());
    return settings && settings->GetStringPref(path, key, out);
  }
  // Applies a change to the settings that persist: the database's own, saved at once.
  template <typename Change>
  void Persist(Change change) const {
    if (database) {
      VQzSettingsWriter writer(database);
      if (VPreferences* own = writer.GetSettings()) change(*own);
    } else if (settings) {
      std::lock_guard<std::recursive_mutex> lock(VQzSettingsWriter::GetSettingsLock());
      change(*settings);
    }
  }
  void PersistLong(const char* path, const char* key, sLONG value) const {
    Persist([&](VPreferences& p) { p.SetLongPref(path, key, value); });
  }
  void PersistBoolean(const char* path, const char* key, bool value) const {
    Persist([&](VPreferences& p) { p.SetBooleanPref(path, key, value); });
  }
  void PersistString(const char* path, const char* key, const VString& value) const {
    Persist([&](VPreferences& p) { p.SetStringPref(path, key, value); });
  }
  bool IsHostDatabase() const { return database && !database->IsComponent(); }
  // The process the values kept per process belong to: its main context's identifier.
  sLONG ProcessKey() const { return context ? context->GetMainContext()->GetIdentifier() : 0; }
};

// The values kept for the run rather than in the settings, under one lock.
struct RunValues {
  std::mutex lock;
  sLONG getCounter = 0;
  sLONG remoteRequestSize = 2147483647;  // selector 21 where no structure keeps it
  sLONG connectionTimeoutOverride = 0;  // minutes, from a negative selector 13 or 14
  sLONG debugLogState = 0;
  std::set<sLONG> loggedCommands;     // empty: every command
  bool loggedCommandsAll = true;
  sLONG selectIODelay = 0;
  sLONG defaultStackSize = 0;
  sLONG clientIdleTimeout = 0;        // seconds
  sLONG cipherListSet = 0;
  VString cipherList;
  bool clientServerOption = false;
  sLONG applicationSwitch = 0;
  bool debugMessageHandler = false;
  std::map<std::tuple<sLONG, sLONG, sLONG>, sLONG> tableModes;  // (process, table, selector)
  std::map<sLONG, sLONG> processModes;                         // selector 49, by process
  std::map<sLONG, sLONG> contextSwitches;                      // selector 85, by process
  std::map<sLONG, bool> processCaseSensitivity;                // selector 52, by process
  std::map<sLONG, sLONG> engineTableValues;                    // selector 76, by table
};

RunValues& DatabaseParameterRunValues() {
  static RunValues values;
  return values;
}

struct LongKey {
  sLONG selector;
  const char* path;
  const char* key;
  sLONG defaultValue;
  sLONG minimum;
  sLONG maximum;
};

constexpr sLONG kNoLimit = 0x7FFFFFFF;
constexpr sLONG kDefaultWebPort = 80;

// Persistent numeric parameters whose set writes the (clamped) value and gives the old one.
constexpr LongKey kLongKeys[] = {
    {6, "web/standalone_server/options/web_processes", "pool_min", 0, 0, 32767},
    {7, "web/standalone_server/options/web_processes", "pool_max", 10, 0, 32767},
    {19, "web/remote/options/web_processes", "pool_min", 0, 0, 32767},
    {20, "web/remote/options/web_processes", "pool_max", 10, 0, 32767},
    {22, "web/remote/configuration", "port_number", kDefaultWebPort, -kNoLimit, kNoLimit},
    {30, "web/remote/log", "format", 0, -kNoLimit, kNoLimit},
    {35, "server/network/options", "publication_port", 19813, -kNoLimit, kNoLimit},
    {40, "web/remote/configuration", "https_port_number", 443, -kNoLimit, kNoLimit},
};

// Selectors that answer "result 0" to a set rather than the previous value.
bool SetGivesZero(sLONG selector) { return selector == 30; }

bool IsInvalidSelector(sLONG selector) {
  if (selector < -1 || selector > 85) return true;
  switch (selector) {
    case 0: case 32: case 38: case 70: case 71: case 72: case 73: case 78: return true;
    default: return false;
  }
}

const char* SchedulerKey(sLONG preset) {
  switch (preset) {
    case 1: return "for_mono";
    case 2: return "for_server";
    default: return "for_remote";
  }
}

sLONG GetSchedulerParameter(sLONG preset, const ParameterScope& scope) {
  sWORD ticks = 0, minTime = 0, maxTime = 0;
  GetSchedulerPreset(1, ticks, minTime, maxTime);
  if (scope.settings) UnpackSchedulerSettings(scope.GetLong("database/cpu_priority", SchedulerKey(preset), -2), ticks, minTime, maxTime);
  sLONG a = std::min<sLONG>(ticks & 0x7F, 20);
  sLONG b = std::min<sLONG>((maxTime >> 8) & 0x7F, 100);
  sLONG c = std::min<sLONG>(std::min<sLONG>((minTime >> 8) & 0x7F, 100), b);
  return (c << 16) | (b << 8) | a;
}

void SetSchedulerParameter(sLONG preset, sLONG value, const ParameterScope& scope) {
  sWORD ticks = 0, minTime = 0, maxTime = 0;
  UnpackSchedulerSettings(value, ticks, minTime, maxTime);
  scope.PersistLong("database/cpu_priority", SchedulerKey(preset), PackSchedulerSettings(ticks, minTime, maxTime));
  // This process is never a remote client, so preset 1 is the one in use.
  if (preset == 1) SetSchedulerSettings(ticks, minTime, maxTime);
}

// An IPv4 address as the language numbers it (first byte highest) and as dotted text.
sLONG AddressNumber(const std::string& dotted) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char rest = 0;
  if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 ||
      d > 255)
    return 0;
  return sLONG((nexa::uLONG(a) << 24) | (nexa::uLONG(b) << 16) | (nexa::uLONG(c) << 8) | nexa::uLONG(d));
}

std::string AddressText(sLONG number) {
  const nexa::uLONG n = nexa::uLONG(number);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(n >> 24), unsigned((n >> 16) & 255),
                unsigned((n >> 8) & 255), unsigned(n & 255));
  return text;
}

// The web server's character set as a MIB number, with its name.
sLONG WebCharacterSet(VString* outName) {
  const auto set = nexa::CharSet(VWebServer::Get().GetSettings().GetCharacterSet());
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  if (outName) converters->GetNameFromCharSet(set, *outName);
  return converters->GetMIBEnumFromCharSet(set);
}

// Applies a known set, by name when one is given, and keeps its name in the settings.
void SetWebCharacterSet(sLONG mib, const VString* name, const ParameterScope& scope) {
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  nexa::CharSet set = name && !name->IsEmpty() ? converters->GetCharSetFromName(*name)
                                                : converters->GetCharSetFromMIBEnum(mib);
  if (!converters->IsKnownCharSet(set)) return;
  VWebServer::Get().GetSettings().SetCharacterSet(set);
  VString standard;
  converters->GetNameFromCharSet(set, standard);
  scope.PersistString("web/remote/options/text_conversion", "standard_set", standard);
}

sLONG SetWebAddress(sLONG number, const char* path, const ParameterScope& scope) {
  VWebSettings& web = VWebServer::Get().GetSettings();
  const sLONG previous = AddressNumber(web.GetIPAddress());
  web.SetIPAddress(number == 0 ? std::string() : AddressText(number));
  scope.PersistLong(path, "ip_address", AddressNumber(web.GetIPAddress()));
  return previous;
}

// A value of the web server: what it runs with while it runs, else what it will start with.
sLONG WebValue(sLONG running, const ParameterScope& scope, const char* path, const char* key, sLONG defaultValue) {
  return VWebServer::Get().IsRunning() ? running : scope.GetLong(path, key, defaultValue);
}

nexa::VRefPtr<nexa::CDBQzTable> EngineTable(const ParameterScope& scope, sLONG table) {
  VDBQzTableProxy* proxy = scope.database && table >= 1 && table <= scope.database->CountTableProxies()
                               ? scope.database->GetTableProxy(table)
                               : nullptr;
  return proxy ? proxy->RetainEngineTable() : nullptr;
}

// Selector 80: the set of command numbers the debug log writes, "all" without one.
VString LoggedCommandsText(const RunValues& run) {
  if (run.loggedCommandsAll) return VString("all");
  VString text;
  for (sLONG number : run.loggedCommands) {
    if (!text.IsEmpty()) text.AppendCString(";");
    text.AppendLong(number);
  }
  return text;
}

void SetLoggedCommands(RunValues& run, const VString& text) {
  if (text.EqualToString(VString("all"), false)) {
    run.loggedCommandsAll = true;
    run.loggedCommands.clear();
    return;
  }
  run.loggedCommandsAll = false;
  run.loggedCommands.clear();
  const std::string utf8 = text.ToUTF8();
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = utf8.find(';', start);
    if (end == std::string::npos) end = utf8.size();
    const std::string item = utf8.substr(start, end - start);
    char* stop = nullptr;
    const long number = std::strtol(item.c_str(), &stop, 10);
    if (!item.empty() && stop && *stop == 0) run.loggedCommands.insert(sLONG(number));
    start = end + 1;
  }
}

// The PHP settings of the host database (55 to 60); 0 for any other.
sLONG PHPParameter(sLONG selector, bool set, sLONG value, bool* invalid, VString* text, const ParameterScope& scope) {
  if (!scope.IsHostDatabase() && scope.database) return 0;
  VPHPFastCGIHandler& php = VPHPFastCGIHandler::GetHandler();
  const PHPSettings current = php.GetSettings();
  switch (selector) {
    case 55:
      if (!text) {
        if (invalid) *invalid = true;
        return 0;
      }
      if (set)
        php.SetSetting(kPHPAddress, text->ToUTF8());
      else
        text->FromUTF8(current.address);
      return 0;
    case 56:
      if (set) php.SetSetting(kPHPPort, std::to_string(value >= 1 && value <= 65535 ? value : PHPSettings().port));
      return current.port;
    case 57:
      if (set) php.SetSetting(kPHPInterpreters, std::to_string(std::clamp<sLONG>(value, 1, 100)));
      return current.interpreters;
    case 58:
      if (set) php.SetSetting(kPHPRequests, std::to_string(std::clamp<sLONG>(value, 100, 2000)));
      return current.requests;
    case 59:
      if (set) php.SetSetting(kPHPDynamic, value != 0 ? "1" : "0");
      return current.dynamic ? 1 : 0;
    default:
      if (set) php.SetSetting(kPHPExternalInterpreter, value != 0 ? "1" : "0");
      return current.external ? 1 : 0;
  }
}

sLONG LocalParameter(sLONG table, sLONG selector, bool set, sLONG value, bool* invalid, VString* text,
                     const ParameterScope& scope) {
  for (const LongKey& entry : kLongKeys) {
    if (entry.selector != selector) continue;
    const sLONG current = scope.GetLong(entry.path, entry.key, entry.defaultValue);
    if (!set) return current;
    scope.PersistLong(entry.path, entry.key, std::clamp(value, entry.minimum, entry.maximum));
    return SetGivesZero(selector) ? 0 : current;
  }
  RunValues& run = DatabaseParameterRunValues();
  VWebSettings& web = VWebServer::Get().GetSettings();
  switch (selector) {
    case -1: {
      std::lock_guard<std::mutex> lock(run.lock);
      return set ? 0 : ++run.getCounter;
    }
    case 1: case 2: case 3: case 4: case 5: case 8: case 26: case 28: case 67:
      return 0;
    case 9:
      // The engine's page cache is its own; this program does not size it by a database cache.
      return 0;
    case 10: case 11: case 12: {
      const sLONG preset = selector - 9;
      const sLONG current = GetSchedulerParameter(preset, scope);
      if (set) SetSchedulerParameter(preset, value, scope);
      return current;
    }
    case 13: case 14: {
      if (!set) return value < 0 ? 0 : scope.GetLong("server/network/client_server", "connections_timeout", 1);
      if (value >= 0) {
        scope.PersistLong("server/network/client_server", "connections_timeout", value);
      } else {
        std::lock_guard<std::mutex> lock(run.lock);
        run.connectionTimeoutOverride = -value;
      }
      return 0;
    }
    case 15: {
      const sLONG current = WebValue(web.GetPort(), scope, "web/standalone_server/configuration", "port_number", kDefaultWebPort);
      if (!set) return current;
      const sLONG port = value == 0 ? kDefaultWebPort : value;
      if (port != current && web.SetPort(port) == port)
        scope.PersistLong("web/standalone_server/configuration", "port_number", port);
      return current;
    }
    case 16:
      if (set) return SetWebAddress(value, "web/standalone_server/configuration", scope);
      return WebValue(AddressNumber(web.GetIPAddress()), scope, "web/standalone_server/configuration", "ip_address", 0);
    case 23:
      if (set) return SetWebAddress(value, "web/remote/configuration", scope);
      return scope.GetLong("web/remote/configuration", "ip_address", 0);
    case 17: case 24: {
      const sLONG current = WebCharacterSet(set ? nullptr : text);
      if (set) SetWebCharacterSet(value, selector == 17 ? text : nullptr, scope);
      return current;
    }
    case 18: {
      const sLONG current = WebValue(web.GetMaxConcurrentProcesses(), scope, "web/standalone_server/options/web_processes",
                                     "max_concurrent", 100);
      if (!set) return current;
      const sLONG stored = std::clamp<sLONG>(value, 10, 32000);
      web.SetMaxConcurrentProcesses(stored);
      scope.PersistLong("web/standalone_server/options/web_processes", "max_concurrent", stored);
      return current;
    }
    case 21: {
      std::lock_guard<std::mutex> lock(run.lock);
      const sLONG current = ReadRequestSizeResource(scope.database, kRemoteRequestSizeID, run.remoteRequestSize);
      if (set) {
        run.remoteRequestSize = std::max<sLONG>(value, 100000);
        WriteRequestSizeResource(scope.database, kRemoteRequestSizeID, run.remoteRequestSize);
      }
      return current;
    }
    case 25: {
      const sLONG current = web.GetMaxConcurrentProcesses();
      if (!set) return current;
      web.SetMaxConcurrentProcesses(value);
      scope.PersistLong("web/remote/options/web_processes", "max_concurrent", value);
      return current;
    }
    case 27: {
      const sLONG current = web.GetMaxRequestSize();
      if (!set) return current;
      web.SetMaxRequestSize(value, true);
      VWebServer::Get().ApplyMaxRequestSize();
      WriteRequestSizeResource(scope.database, kLocalRequestSizeID, web.GetMaxRequestSize());
      return 0;
    }
    case 29: {
      const sLONG current = WebValue(web.GetLogFormat(), scope, "web/standalone_server/log", "format", 0);
      if (!set) return current;
      web.SetLogFormat(value);
      scope.PersistLong("web/standalone_server/log", "format", value);
      return current;
    }
    case 31: {
      nexa::VRefPtr<nexa::CDBQzTable> engine = EngineTable(scope, table);
      if (!engine) return 0;
      if (set) {
        engine->SetNextSequenceNumber(nexa::sLONG8(value) + 1);
        return 0;
      }
      return sLONG(engine->PeekNextSequenceNumber() - 1);
    }
    case 33: case 77:
      return 1;
    case 34: {
      std::lock_guard<std::mutex> lock(run.lock);
      const sLONG current = run.debugLogState;
      if (!set) return current;
      run.debugLogState = value;
      return 0;
    }
    case 36: case 75:
      return 0;
    case 37: {
      const sLONG current = scope.GetLong("database/intl", "object_inversion", 0);
      if (!set) return current;
      scope.PersistLong("database/intl", "object_inversion", value);
      if (scope.database) scope.database->OnPreferencesChanged(nullptr);
      return current;
    }
    case 39: {
      const sLONG current = WebValue(web.GetHTTPSPort(), scope, "web/standalone_server/configuration", "https_port_number", 443);
      if (!set) return current;
      scope.PersistLong("web/standalone_server/configuration", "https_port_number", value);
      web.SetHTTPSPort(value);
      return 0;
    }
    case 41: {
      const bool unicode = scope.database ? scope.database->IsUnicodeMode()
                                          : scope.GetBoolean("database/misc", "unicode_mode", true);
      // Stored for the next opening; the running mode stays.
      if (set && (scope.IsHostDatabase() || !scope.database)) scope.PersistBoolean("database/misc", "unicode_mode", value != 0);
      return unicode ? 1 : 0;
    }
    case 42: case 61: case 66:
      // Values of a database cache object: the engine here keeps its pages itself.
      return 0;
    case 43: case 44: case 63: {
      nexa::VRefPtr<nexa::VSQLServer> sql = nexa::VSQLServer::RetainComponent();
      const VSQLSettingKey& key = selector == 43 ? kSQLAutoCommit : kSQLCaseSensitive;
      bool current = selector == 43 ? (sql ? sql->GetAutoCommit() : GetSQLSetting(scope.settings, key))
                                    : (sql ? sql->GetCaseSensitive() : GetSQLSetting(scope.settings, key));
      if (!set) return current ? 1 : 0;
      const bool on = selector == 43 ? (value & 0xFF) != 0 : value != 0;
      if (sql) {
        if (selector == 43)
          sql->SetAutoCommit(on);
        else
          sql->SetCaseSensitive(on);
      }
      if (selector != 63) scope.PersistBoolean(key.path, key.name, on);
      return current ? 1 : 0;
    }
    case 45: {
      // The request log of the client/server requests.
      auto logNumber = GetDatabaseServices().requestLogNumber;
      return logNumber ? logNumber(set, value) : 0;
    }
    case 46: case 47: {
      VDBBaseContext* base = scope.context ? scope.context->GetBaseContext() : nullptr;
      if (!base || table < 1 || !EngineTable(scope, table)) return -1;
      std::lock_guard<std::mutex> lock(run.lock);
      const auto key = std::make_tuple(scope.ProcessKey(), table, selector);
      const sLONG current = run.tableModes.count(key) ? run.tableModes[key] : 0;
      if (!set) return current;
      if (value < 0 || value > 2) {
        if (invalid) *invalid = true;
        return current;
      }
      run.tableModes[key] = value;
      return current;
    }
    case 48:
      return -1;
    case 49: case 85: {
      if (!scope.context) return -1;
      std::lock_guard<std::mutex> lock(run.lock);
      auto& values = selector == 49 ? run.processModes : run.contextSwitches;
      const sLONG current = values.count(scope.ProcessKey()) ? values[scope.ProcessKey()] : 0;
      if (!set) return current;
      if (selector == 49 && (value < 0 || value > 2)) {
        if (invalid) *invalid = true;
        return current;
      }
      values[scope.ProcessKey()] = selector == 85 ? (value != 0 ? 1 : 0) : value;
      return current;
    }
    case 50: {
      if (!set) return web.GetCompressionLevel();
      web.SetCompressionLevel((value >= 1 && value <= 9) ? value : -1);
      return 0;
    }
    case 51: {
      if (!set) return web.GetCompressionThreshold();
      web.SetCompressionThreshold(std::max<sLONG>(value, 0));
      return 0;
    }
    case 52: {
      std::lock_guard<std::mutex> lock(run.lock);
      auto own = run.processCaseSensitivity.find(scope.ProcessKey());
      bool current;
      if (own != run.processCaseSensitivity.end()) {
        current = own->second;
      } else {
        nexa::VRefPtr<nexa::VSQLServer> sql = nexa::VSQLServer::RetainComponent();
        current = sql ? sql->GetCaseSensitive() : GetSQLSetting(scope.settings, kSQLCaseSensitive);
      }
      if (set && scope.context) run.processCaseSensitivity[scope.ProcessKey()] = value != 0;
      return current ? 1 : 0;
    }
    case 65:
      if (!set) return VQzCacheLog::IsRunning() ? 1 : 0;
      if (value == 0) VQzCacheLog::Stop();
      else if (scope.database) VQzCacheLog::Start(*scope.database, value);
      return 0;
    case 53: case 54: case 62: case 68: case 83: case 84: {
      // Values held for the run: the task stack size, the client idle timeout, the network
      // library's select delay, the client/server option, an application switch and the debug
      // message handler, which the services here read from them.
      std::lock_guard<std::mutex> lock(run.lock);
      sLONG* slot = nullptr;
      sLONG flag = 0;
      switch (selector) {
        case 53: slot = &run.defaultStackSize; break;
        case 54: slot = &run.clientIdleTimeout; break;
        case 62: slot = &run.selectIODelay; break;
        case 83: slot = &run.applicationSwitch; break;
        case 68: flag = run.clientServerOption ? 1 : 0; break;
        default: flag = run.debugMessageHandler ? 1 : 0; break;
      }
      const sLONG current = slot ? *slot : flag;
      if (!set) return current;
      switch (selector) {
        case 54: if (value >= 0) run.clientIdleTimeout = value; break;
        case 68: run.clientServerOption = value != 0; break;
        case 83: if (value == 0 || value == 1) run.applicationSwitch = value; break;
        case 84: run.debugMessageHandler = value != 0; break;
        default: *slot = value; break;
      }
      return current;
    }
    case 55: case 56: case 57: case 58: case 59: case 60:
      return PHPParameter(selector, set, value, invalid, text, scope);
    case 64: {
      // The security library wrapper's list and the servers' (VTLSCiphers.h): a list OpenSSL
      // takes none of is kept by neither.
      if (set) {
        if (!text || text->IsEmpty()) return 0;
        const std::string list = text->ToUTF8();
        if (!nexa::SetServerTLS12CiphersIfUsable(list)) return 0;
        if (!IsSSLLibraryLoaded()) LoadSSLLibrary();
        if (IsSSLLibraryLoaded()) SetCipherList(list.c_str());
        std::lock_guard<std::mutex> lock(run.lock);
        run.cipherList = *text;
        return 0;
      }
      if (text) *text = VString(nexa::GetServerTLS12Ciphers().c_str());
      return 0;
    }
    case 69: {
      VQzCoreApplication* application = VQzCoreApplication::Get();
      const sLONG current = application ? application->GetApplicationMode() : 0;
      if (set && application && value >= 0 && value <= 5) application->SetApplicationMode(value);
      return current;
    }
    case 74:
      return 0;
    case 76: {
      std::lock_guard<std::mutex> lock(run.lock);
      if (table < 1) return 0;
      const sLONG current = run.engineTableValues.count(table) ? run.engineTableValues[table] : 0;
      if (set) run.engineTableValues[table] = value;
      return current;
    }
    case 79:
      // The database recorder is not part of this program.
      return 0;
    case 80: {
      std::lock_guard<std::mutex> lock(run.lock);
      if (set) {
        if (text) SetLoggedCommands(run, *text);
      } else if (text) {
        *text = LoggedCommandsText(run);
      }
      return 0;
    }
    case 81: {
      // Hunspell is the only spell checker here: switching to another has nothing to switch to.
      return nexa::VSpellChecker::Get()->IsImplHunSpell() ? 1 : 0;
    }
    case 82: {
      const bool current = scope.GetBoolean("database/misc", "quicktime_support", false);
      if (set) scope.PersistBoolean("database/misc", "quicktime_support", value != 0);
      return current ? 1 : 0;
    }
    default:
      return 0;
  }
}

sLONG RunDatabaseParameter(sLONG table, sLONG selector, bool set, sLONG value, bool* invalid, VString* text,
                           const ParameterScope& scope) {
  if (invalid) *invalid = false;
  if (IsInvalidSelector(selector)) {
    if (invalid) *invalid = true;
    return 0;
  }
  return LocalParameter(table, selector, set, value, invalid, text, scope);
}

}  // namespace

sLONG DatabaseParameterCommand(sLONG table, sLONG selector, bool set, sLONG value, bool* invalid, VString* text,
                               VQzDatabase* database, VDBLanguageContext* context) {
  // Without a database (a method run on its own) the settings last for the run.
  static VPreferences* runSettings = new VPreferences();
  ParameterScope scope;
  scope.database = database && database->GetPreferences() ? database : nullptr;
  scope.settings = scope.database ? database->GetPreferences() : runSettings;
  scope.context = context;
  return RunDatabaseParameter(table, selector, set, value, invalid, text, scope);
}

sLONG DatabaseParameterCommand(sLONG table, sLONG selector, bool set, sLONG value, bool* invalid, VString* text,
                               VPreferences* settings) {
  ParameterScope scope;
  scope.settings = settings;
  return RunDatabaseParameter(table, selector, set, value, invalid, text, scope);
}

// Set database parameter({table;} selector; value) and Get database parameter({table;} selector{; text}).
void Command_642(CommandCall& call, sLONG selector) {
  const bool set = selector == 1;
  sLONG table = 0;
  const sLONG first = ReadTableParameter(call, 1, &table, false);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (table <= 0) table = 1;
  const sLONG which = GetLongParameter(call, first);
  sLONG value = 0;
  VString text;
  const bool hasText = call.parameterCount >= first + 1 && (!set || IsTextValueType(GetParameterType(call, first + 1)));
  if (set) {
    if (hasText)
      GetTextParameter(call, first + 1, text);
    else
      value = GetLongParameter(call, first + 1);
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  bool invalid = false;
  const sLONG result = DatabaseParameterCommand(table, which, set, value, &invalid, hasText ? &text : nullptr,
                                                GetCallDatabase(call), GetCallLanguageContext(call));
  if (invalid) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return;
  }
  if (!set) {
    SetLongResult(call, result);
    if (hasText) SetTextParameter(call, first + 1, text);
  }
}
