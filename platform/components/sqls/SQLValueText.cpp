#include "platform/components/sqls/SQLValueText.h"

#include <cstdio>

#include "platform/fundus/VTime.h"

namespace nexa {

std::string SQLDateText(const DBQzDate& d) {
  char buffer[64];
  if (d.milliseconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  } else {
    const sLONG ms = d.milliseconds;
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, ms / 3600000,
                  (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
  }
  return buffer;
}

std::string SQLDateText(const VTime& time) {
  sWORD y, mo, d, h, mi, s, ms;
  time.GetUTCTime(y, mo, d, h, mi, s, ms);
  return SQLDateText(DBQzDate{y, mo, d, ((h * 60 + mi) * 60 + s) * 1000 + ms});
}

std::string SQLTimeText(sLONG8 ms) {
  const bool negative = ms < 0;
  if (negative) ms = -ms;
  char buffer[64];
  const long long h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60, rest = ms % 1000;
  if (rest == 0)
    std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", negative ? "-" : "", h, m, s);
  else
    std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld.%03lld", negative ? "-" : "", h, m, s, rest);
  return buffer;
}

bool ParseSQLDateText(const std::string& text, DBQzDate& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  const char* rest = text.c_str() + used;
  if (*rest == ' ' || *rest == 'T') {
    const int n = std::sscanf(rest + 1, "%2d:%2d:%2d.%3d", &h, &mi, &s, &ms);
    if (n < 2 || h > 23 || mi > 59 || s > 59) return false;
  } else if (*rest != 0) {
    return false;
  }
  out = DBQzDate{sWORD(y), sWORD(mo), sWORD(d), ((h * 60 + mi) * 60 + s) * 1000 + ms};
  return true;
}

bool ParseSQLTimeText(const std::string& text, sLONG8& out) {
  long long h = 0, m = 0, s = 0, ms = 0;
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  char tail = 0;
  const int n = std::sscanf(p, "%lld:%lld:%lld.%3lld%c", &h, &m, &s, &ms, &tail);
  if (n < 2 || n > 4 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) return false;
  out = ((h * 60 + m) * 60 + s) * 1000 + ms;
  if (negative) out = -out;
  return true;
}

}  // namespace nexa
