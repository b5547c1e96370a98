#pragma once
// The texts under which SQL reads and writes dates and times: "2024-03-01" (with
// " hh:mm:ss.mmm" when the date has a time of day) and "hh:mm:ss" (".mmm" when there are
// milliseconds; a duration may pass 24 hours and be negative).
#include <string>

#include "platform/storex/DBQzValue.h"

namespace nexa {

class VTime;

std::string SQLDateText(const DBQzDate& date);
std::string SQLDateText(const VTime& time);
std::string SQLTimeText(sLONG8 milliseconds);
// "yyyy-mm-dd", then optionally a time of day after a blank or "T"; false for any other text.
bool ParseSQLDateText(const std::string& text, DBQzDate& out);
// "hh:mm[:ss[.mmm]]", optionally negative; false for any other text.
bool ParseSQLTimeText(const std::string& text, sLONG8& outMilliseconds);

}  // namespace nexa
