// Database parameters: numeric selectors over the database settings, the scheduler presets and
// a few values held by running services. Selectors whose services are not present here answer
// neutrally (0) and change nothing.
#include "commands/DatabaseParameterCommands.h"

#include <algorithm>
#include <mutex>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "database/VDatabaseServices.h"
#include "language/values/ValueCell.h"
#include "runtime/QzSchedulerSettings.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VPreferences;
using nexa::VString;

namespace {

std::mutex gSettingsLock;
sLONG gGetCounter = 0;
sLONG gLegacyRmax = 2147483647;  // legacy resource 'rmax' id -101
sLONG gWebLevel = -1;
sLONG gWebThreshold = 1024;

struct LongKey {
  sLONG selector;
  const char* path;
  const char* key;
  sLONG defaultValue;
  sLONG minimum;
  sLONG maximum;
};

constexpr sLONG kNoLimit = 0x7FFFFFFF;

// Persistent numeric parameters whose set writes the (clamped) value and gives the old one.
constexpr LongKey kLongKeys[] = {
    {6, "web/standalone_server/options/web_processes", "pool_min", 0, 0, 32767},
    {7, "web/standalone_server/options/web_processes", "pool_max", 10, 0, 32767},
    {15, "web/standalone_server/configuration", "port_number", 80, -kNoLimit, kNoLimit},
    {18, "web/standalone_server/options/web_processes", "max_concurrent", 100, 10, 32000},
    {19, "web/remote/options/web_processes", "pool_min", 0, 0, 32767},
    {20, "web/remote/options/web_processes", "pool_max", 10, 0, 32767},
    {22, "web/remote/configuration", "port_number", 80, -kNoLimit, kNoLimit},
    {25, "web/remote/options/web_processes", "max_concurrent", 100, -kNoLimit, kNoLimit},
    {29, "web/standalone_server/log", "format", 0, -kNoLimit, kNoLimit},
    {30, "web/remote/log", "format", 0, -kNoLimit, kNoLimit},
    {35, "server/network/options", "publication_port", 19813, -kNoLimit, kNoLimit},
    {37, "database/intl", "object_inversion", 0, -kNoLimit, kNoLimit},
    {39, "web/standalone_server/configuration", "https_port_number", 443, -kNoLimit, kNoLimit},
    {40, "web/remote/configuration", "https_port_number", 443, -kNoLimit, kNoLimit},
};

// Selectors that answer "result 0" to a set rather than the previous value.
bool SetGivesZero(sLONG selector) { return selector == 30 || selector == 39; }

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

sLONG GetSchedulerParameter(sLONG preset, VPreferences* settings) {
  sWORD ticks = 0, minTime = 0, maxTime = 0;
  GetSchedulerPreset(1, ticks, minTime, maxTime);
  if (settings) {
    sLONG stored;
    {
      std::lock_guard<std::mutex> lock(gSettingsLock);
      stored = settings->GetLongPref("database/cpu_priority", SchedulerKey(preset), -2);
    }
    UnpackSchedulerSettings(stored, ticks, minTime, maxTime);
  }
  sLONG a = std::min<sLONG>(ticks & 0x7F, 20);
  sLONG b = std::min<sLONG>((maxTime >> 8) & 0x7F, 100);
  sLONG c = std::min<sLONG>(std::min<sLONG>((minTime >> 8) & 0x7F, 100), b);
  return (c << 16) | (b << 8) | a;
}

void SetSchedulerParameter(sLONG preset, sLONG value, VPreferences* settings) {
  sWORD ticks = 0, minTime = 0, maxTime = 0;
  UnpackSchedulerSettings(value, ticks, minTime, maxTime);
  if (settings) {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    settings->SetLongPref("database/cpu_priority", SchedulerKey(preset),
                          PackSchedulerSettings(ticks, minTime, maxTime));
  }
  // This process is never a remote client, so preset 1 is the one in use.
  if (preset == 1) SetSchedulerSettings(ticks, minTime, maxTime);
}

}  // namespace

VPreferences* HostDatabaseSettings() {
  static VPreferences* settings = new VPreferences();
  return settings;
}

sLONG DatabaseParameterCommand(sLONG /*table*/, sLONG selector, bool set, sLONG value, bool* invalid,
                               VString* /*text*/, VPreferences* settings) {
  if (invalid) *invalid = false;
  if (IsInvalidSelector(selector)) {
    if (invalid) *invalid = true;
    return 0;
  }
  for (const LongKey& entry : kLongKeys) {
    if (entry.selector != selector) continue;
    sLONG current = settings ? settings->GetLongPref(entry.path, entry.key, entry.defaultValue) : entry.defaultValue;
    if (!set) return current;
    sLONG stored = std::clamp(value, entry.minimum, entry.maximum);
    if (selector == 15 && stored == 0) stored = 80;
    if (settings && !(selector == 15 && stored == current)) {
      std::lock_guard<std::mutex> lock(gSettingsLock);
      settings->SetLongPref(entry.path, entry.key, stored);
    }
    return SetGivesZero(selector) ? 0 : current;
  }
  switch (selector) {
    case -1:
      return set ? 0 : ++gGetCounter;
    case 10: case 11: case 12: {
      sLONG preset = selector - 9;
      sLONG current = GetSchedulerParameter(preset, settings);
      if (set) SetSchedulerParameter(preset, value, settings);
      return current;
    }
    case 13: case 14: {
      if (!set) {
        if (value < 0 || !settings) return value < 0 ? 0 : 1;
        return settings->GetLongPref("server/network/client_server", "connections_timeout", 1);
      }
      if (value >= 0 && settings) {
        std::lock_guard<std::mutex> lock(gSettingsLock);
        settings->SetLongPref("server/network/client_server", "connections_timeout", value);
      }
      return 0;
    }
    case 21: {
      sLONG current = gLegacyRmax;
      if (set) gLegacyRmax = std::max<sLONG>(value, 100000);
      return current;
    }
    case 33: case 77:
      return 1;
    case 45: {
      // The request log of the client/server requests.
      auto logNumber = GetDatabaseServices().requestLogNumber;
      return logNumber ? logNumber(set, value) : 0;
    }
    case 48:
      return -1;
    case 50: {
      if (!set) return gWebLevel;
      gWebLevel = (value >= 1 && value <= 9) ? value : -1;
      return 0;
    }
    case 51: {
      if (!set) return gWebThreshold;
      gWebThreshold = std::max<sLONG>(value, 1024);
      return 0;
    }
    case 82: {
      bool current = settings && settings->GetBooleanPref("database/misc", "quicktime_support", false);
      if (set && settings) {
        std::lock_guard<std::mutex> lock(gSettingsLock);
        settings->SetBooleanPref("database/misc", "quicktime_support", value != 0);
      }
      return current ? 1 : 0;
    }
    default:
      // The services behind the other selectors are not present: neutral answer, no change.
      return 0;
  }
}

// Set database parameter({table;} selector; value) and Get database parameter({table;} selector{; text}).
void Command_642(CommandCall& call, sLONG selector) {
  bool set = selector == 1;
  sLONG first = 1;
  if (set ? call.parameterCount >= 3
          : (call.parameterCount >= 3 ||
             (call.parameterCount == 2 && !IsTextValueType(GetParameterType(call, 2))))) {
    first = 2;  // a table comes first
  }
  sLONG which = GetLongParameter(call, first);
  sLONG value = set ? GetLongParameter(call, first + 1) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  VString text;
  bool invalid = false;
  sLONG result = DatabaseParameterCommand(0, which, set, value, &invalid, &text, HostDatabaseSettings());
  if (invalid) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return;
  }
  if (!set) {
    SetLongResult(call, result);
    if (call.parameterCount >= first + 1) SetTextParameter(call, first + 1, text);
  }
}
