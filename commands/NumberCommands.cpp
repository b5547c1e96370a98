// Numbers, dates and times.
#include <cmath>
#include <ctime>
#include <string>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VSystem.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

enum : sLONG {
  kCmdIntegerPart = 8,
  kCmdFractionalPart = 9,
  kCmdRound = 94,
  kCmdTruncate = 95,
  kCmdModulo = 98,
  kCmdAbsolute = 99,
  kCmdDay = 23,
  kCmdMonth = 24,
  kCmdYear = 25,
  kCmdDayNumber = 114,
};

// Rounds half away from zero, with a fraction from 0.4999999 already counting as a half.
double RoundRealToInteger(double x) {
  double a = std::fabs(x);
  double f = a - std::floor(a);
  double r = std::floor(a + (f >= 0.4999999 ? 0.51 : 0.5));
  return x < 0 ? -r : r;
}

// The whole part as the real displays: 2.9999999999999996 shows as 3 and gives 3.
double IntegerPartThroughText(double x) {
  if (!(x > 0 && x < 1e13)) return std::floor(x);
  VString text;
  RealToString(x, text, true);
  sLONG dot = text.FindRawString(VString("."));
  if (dot > 0) text.Truncate(dot - 1);
  return ParseRealString(text, '.');
}

double FractionalPart(double x) {
  if (x > -1 && x < 1) return std::fabs(x);
  if (std::fabs(x) < 1e18) {
    VString text;
    RealToString(x, text, true);
    sLONG dot = text.FindRawString(VString("."));
    if (dot <= 0) return 0;
    VString fraction("0");
    fraction.AppendString(text.GetSubString(dot, text.GetLength() - dot + 1));
    return ParseRealString(fraction, '.');
  }
  double e = std::floor(x);
  double r = x - e > 0.9999999999999991 ? std::fabs(x - (e + 1)) : std::fabs(x - e);
  return r < std::ldexp(1.0, -50) ? 0 : r;
}

}  // namespace

void DoRealFunction(CommandCall& call, sLONG) {
  switch (call.command) {
    case kCmdIntegerPart:
      SetRealResult(call, IntegerPartThroughText(GetRealParameter(call, 1)));
      break;
    case kCmdFractionalPart:
      SetRealResult(call, FractionalPart(GetRealParameter(call, 1)));
      break;
    case kCmdRound:
    case kCmdTruncate: {
      double x = GetRealParameter(call, 1);
      double s = std::pow(10.0, double(GetLongParameter(call, 2)));
      double r = call.command == kCmdRound ? RoundRealToInteger(x * s) / s : std::floor(x * s + 2e-8) / s;
      SetRealResult(call, r);
      break;
    }
    case kCmdModulo: {
      if (GetParameterType(call, 1) == VT_LONGINT && GetParameterType(call, 2) == VT_LONGINT) {
        sLONG a = GetLongParameter(call, 1), b = GetLongParameter(call, 2);
        if (b != 0) {
          // INT_MIN % -1 overflows in C++; its remainder is 0.
          SetLongResult(call, b == -1 ? 0 : a % b);
          break;
        }
      }
      double a = RoundRealToInteger(GetRealParameter(call, 1)), b = RoundRealToInteger(GetRealParameter(call, 2));
      double q = a / b;
      double whole = std::fabs(q) < 1e18 ? std::trunc(q) : std::floor(q);
      SetRealResult(call, b == 0 ? a : a - whole * b);
      break;
    }
    case kCmdAbsolute:
      if (GetParameterType(call, 1) == VT_LONGINT) {
        sLONG v = GetLongParameter(call, 1);
        SetLongResult(call, v < 0 && v != INT32_MIN ? -v : v);
      } else {
        SetRealResult(call, std::fabs(GetRealParameter(call, 1)));
      }
      break;
    default:
      break;
  }
}

void DoMathFunction(CommandCall& call, sLONG) {
  double x = GetRealParameter(call, 1);
  static double (*const kFunctions[])(double) = {std::sin, std::cos, std::tan, std::atan, std::exp, std::log};
  sLONG index = call.command - 17;
  if (index >= 0 && index < 6) SetRealResult(call, kFunctions[index](x));
}

void DoSquareRoot(CommandCall& call, sLONG) { SetRealResult(call, std::pow(GetRealParameter(call, 1), 0.5)); }

void DoNum(CommandCall& call, sLONG) {
  uint8_t type = GetParameterType(call, 1);
  if (IsTextValueType(type)) {
    VString text, separator;
    GetTextParameter(call, 1, text);
    if (call.parameterCount >= 2) GetTextParameter(call, 2, separator);
    SetRealResult(call, ParseRealString(text, separator.GetLength() ? separator[0] : nexa::UniChar(0)));
  } else if (type == VT_REAL || type == VT_LONGINT || type == VT_INTEGER || type == VT_LONG8) {
    SetRealResult(call, GetRealParameter(call, 1));
  } else {
    SetRealResult(call, GetBooleanParameter(call, 1) ? 1 : 0);
  }
}

void DoNot(CommandCall& call, sLONG) { SetBooleanResult(call, !GetBooleanParameter(call, 1)); }

namespace {
sLONG gLastRandom = 0;
}

void DoRandom(CommandCall& call, sLONG) {
  // A small linear congruential generator over the last number drawn.
  static nexa::uLONG state = nexa::uLONG(std::time(nullptr));
  state = state * 1103515245u + 12345u;
  gLastRandom = sLONG((state >> 16) & 0x7FFF);
  SetLongResult(call, gLastRandom);
}

void DoSetRealTolerance(CommandCall& call, sLONG) {
  double tolerance = GetRealParameter(call, 1);
  if (!(tolerance >= 0 && tolerance <= 0.001)) return;
  if (VDBLanguageContext* context = GetCallLanguageContext(call)) {
    if (VDBLanguageRoot* root = context->GetRoot()) {
      root->ApplyRealComparisonLevel(tolerance);
      return;
    }
  }
  // A context of its own (tests, formulas outside a database) keeps the level itself.
  if (IInterpreterContext* view = call.block ? call.block->GetInterpreterContext() : nullptr)
    view->SetRealPrecision(tolerance);
}

namespace {

sLONG FormatNumberParameter(const CommandCall& call, sLONG n, sLONG fallback) {
  if (call.parameterCount < n) return fallback;
  sLONG value = GetLongParameter(call, n);
  if (value < -32768 || value > 32767) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return 0;
  }
  return value;
}

}  // namespace

void DoString(CommandCall& call, sLONG) {
  VString out;
  switch (GetParameterType(call, 1)) {
    case VT_STRING: case VT_FIXED_STRING: case VT_UNITEXT: case VT_TEXT:
      GetTextParameter(call, 1, out);
      break;
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONG8:
    case VT_LONGINT: {
      const uint8_t type = GetParameterType(call, 1);
      const bool real = type == VT_REAL;
      double value = 0;
      if (real) {
        value = GetRealParameter(call, 1);
        RealToString(value, out, false);
      } else if (type == VT_LONG8) {
        // Through a double a big integer would lose its last digits.
        const nexa::sLONG8 whole = GetLong8Parameter(call, 1);
        value = double(whole);
        out = VString(std::to_string(whole).c_str());
      } else {
        const sLONG whole = GetLongParameter(call, 1);
        value = double(whole);
        out.FromLong(whole);
      }
      if (call.parameterCount < 2) break;
      VString format;
      GetTextParameter(call, 2, format);
      VDBLanguageContext* context = GetCallLanguageContext(call);
      ResolveDisplayFormat(context, format, VT_UNDEFINED);
      if (real && format == VString("&xml"))
        nexa::VReal::RealToXMLString(value, out);
      else
        ApplyDisplayFormat(format, out, context, &value);
      break;
    }
    case VT_DATE: {
      DateRecord date;
      GetDateParameter(call, 1, date);
      sLONG format = FormatNumberParameter(call, 2, 1);
      sLONG seconds = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 0;
      FormatDate(date, seconds, format, out);
      break;
    }
    case VT_BOOLEAN:
      out = VString(GetBooleanParameter(call, 1) ? "True" : "False");
      break;
    case VT_TIME:
      FormatTimeSeconds(GetTimeParameter(call, 1), FormatNumberParameter(call, 2, 1), out);
      break;
    default:
      // Other values (arrays, pictures, BLOBs...) have no text of their own: the result stays
      // the empty text, which the line can still use.
      break;
  }
  SetTextResult(call, out);
}

void DoDatePart(CommandCall& call, sLONG) {
  DateRecord date;
  GetDateParameter(call, 1, date);
  switch (call.command) {
    case kCmdDay: SetLongResult(call, date.day); break;
    case kCmdMonth: SetLongResult(call, date.month); break;
    case kCmdYear: SetLongResult(call, date.year); break;
    case kCmdDayNumber:
      if (IsEmptyDate(date)) {
        SetLongResult(call, 2);
      } else {
        // 1 January 1904 was a Friday (weekday 5, Sunday being 0).
        sLONG weekday = ((DateToDays(date) + 5) % 7 + 7) % 7;
        SetLongResult(call, weekday + 1);
      }
      break;
    default:
      break;
  }
}

void DoAddToDate(CommandCall& call, sLONG) {
  DateRecord date;
  GetDateParameter(call, 1, date);
  sLONG years = GetLongParameter(call, 2), months = GetLongParameter(call, 3), days = GetLongParameter(call, 4);
  sLONG year = date.year, month = date.month, day = date.day;
  if (months >= 0) {
    sLONG total = month + months - 1;
    month = total % 12 + 1;
    year += years + total / 12;
  } else {
    year += years - (-months) / 12;
    month -= (-months) % 12;
    if (month <= 0) {
      month += 12;
      year -= 1;
    }
  }
  DateRecord result{0, 0, 0};
  if (year == 0 || month == 0 || year < -32768 || year > 32767) {
    SetDateResult(call, result);
    return;
  }
  if (day != 0) {
    // 31 in a 30-day month becomes 30: lower the day until it survives the round trip.
    for (;;) {
      DateRecord candidate{sWORD(day), sWORD(month), sWORD(year)}, back;
      DaysToDate(DateToDays(candidate), back);
      if (EqualDates(candidate, back) || day <= 1) {
        result = candidate;
        break;
      }
      --day;
    }
  } else {
    if (days == 0) {
      SetDateResult(call, result);
      return;
    }
    result = DateRecord{1, sWORD(month), sWORD(year)};
    days -= 1;
  }
  DateRecord moved;
  AddDaysToDate(result, days, moved);
  SetDateResult(call, moved);
}

namespace {

void LocalNow(DateRecord& date, sLONG& seconds) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  date = DateRecord{sWORD(local.tm_mday), sWORD(local.tm_mon + 1), sWORD(local.tm_year + 1900)};
  seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace

void DoCurrentDate(CommandCall& call, sLONG) {
  DateRecord date;
  sLONG seconds = 0;
  LocalNow(date, seconds);
  SetDateResult(call, date);
}

void DoCurrentTime(CommandCall& call, sLONG) {
  DateRecord date;
  sLONG seconds = 0;
  LocalNow(date, seconds);
  SetTimeResult(call, seconds);
}

// The machine's clock since it started, read through the program's clock (which tests replace),
// wrapping at 32 bits: ticks of 1/60 second, and milliseconds.
void DoTickcount(CommandCall& call, sLONG) { SetLongResult(call, sLONG(nexa::VSystem::GetCurrentTicks())); }

void DoMilliseconds(CommandCall& call, sLONG) { SetLongResult(call, sLONG(nexa::VSystem::GetTickCount())); }

void DoDateFromText(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  DateRecord date{0, 0, 0};
  ParseDateString(text, date);
  if (!IsValidDate(date)) date = DateRecord{0, 0, 0};
  SetDateResult(call, date);
}

void DoTimeFromValue(CommandCall& call, sLONG) {
  sLONG seconds = 0;
  if (IsTextValueType(GetParameterType(call, 1))) {
    VString text;
    GetTextParameter(call, 1, text);
    ParseTimeString(text, seconds);
  } else {
    seconds = GetLongParameter(call, 1);
  }
  SetTimeResult(call, seconds);
}

void DoTimeString(CommandCall& call, sLONG) {
  VString out;
  FormatTimeSeconds(GetLongParameter(call, 1), 1, out);
  SetTextResult(call, out);
}

void DoSetDefaultCentury(CommandCall& call, sLONG) {
  sLONG century = GetLongParameter(call, 1);
  sLONG base = 0, pivot = 0;
  GetCenturyWindow(base, pivot);
  if (call.parameterCount >= 2) pivot = GetLongParameter(call, 2);
  SetDefaultCentury(century <= 0 ? 0 : century, pivot);
}
