#include "platform/fundus/VCalendar.h"

namespace nexa {

sLONG8 DaysFromCivil(sLONG8 y, sLONG8 m, sLONG8 d) {
  y -= m <= 2;
  sLONG8 era = (y >= 0 ? y : y - 399) / 400;
  sLONG8 yoe = y - era * 400;
  sLONG8 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  sLONG8 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(sLONG8 z, sLONG8& y, sLONG8& m, sLONG8& d) {
  z += 719468;
  sLONG8 era = (z >= 0 ? z : z - 146096) / 146097;
  sLONG8 doe = z - era * 146097;
  sLONG8 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  sLONG8 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  sLONG8 mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

}  // namespace nexa
