#pragma once
// What the program owns of the web log: the token vocabulary and the log backup settings.
#include <map>
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VPreferences;
}

// The number of a token name (any case), or -1.
nexa::sLONG ParseLogToken(const std::string& name);
// The written name; "UNKNWON" outside 0 to 26.
const char* LogTokenName(nexa::sLONG number);

class VWebLogBackupSettings {
 public:
  nexa::sLONG criterion = 0;  // 0 none, 1 size, 2 hourly, 3 daily, 4 weekly, 5 monthly
  nexa::sLONG size = 1048576;
  nexa::sLONG every = 0;
  nexa::sLONG hour = 0;
  std::map<nexa::sLONG, nexa::sLONG> days;

  void LoadFromPreferences(const nexa::VPreferences* prefs, const std::string& setRoot);
  void SaveToPreferences(nexa::VPreferences* prefs, const std::string& setRoot) const;
};
