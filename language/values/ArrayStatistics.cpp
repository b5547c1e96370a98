#include "language/values/ArrayStatistics.h"

#include <cmath>
#include <new>

#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementRead.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VTime.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VValue;

namespace {

constexpr sWORD kErrStatisticsKind = -2;

// Sum, sum of squares and extremes, in one pass, in extended precision.
struct Moments {
  sLONG n = 0;
  long double sum = 0, sumOfSquares = 0, maximum = 0, minimum = 0;

  void Add(long double x) {
    maximum = n == 0 || x > maximum ? x : maximum;
    minimum = n == 0 || x < minimum ? x : minimum;
    sum += x;
    sumOfSquares += x * x;
    ++n;
  }

  long double Variance() const {
    if (n < 2) return 0;
    long double v = (n * sumOfSquares - sum * sum) / ((long double)n * (n - 1));
    return v < 0 ? 0 : v;  // rounding may leave a tiny negative for equal elements
  }

  bool Get(sLONG function, long double& out) const {
    switch (function) {
      case kAggregateSum:
        out = sum;
        return true;
      case kAggregateAverage:
        out = n ? sum / n : 0;
        return true;
      case kAggregateMaximum:
        out = maximum;
        return true;
      case kAggregateMinimum:
        out = minimum;
        return true;
      case kAggregateSumOfSquares:
        out = sumOfSquares;
        return true;
      case kAggregateStandardDeviation:
        out = std::sqrt(Variance());
        return true;
      case kAggregateVariance:
        out = Variance();
        return true;
      case kAggregateCount:
        out = n;
        return true;
      default:
        return false;
    }
  }
};

Moments NumberMoments(const ValueCell* array) {
  Moments m;
  sLONG last = ArrayLastStoredElement(array);
  for (sLONG i = 1; i <= last; ++i) {
    switch (array->type) {
      case VT_ARRAY_REAL:
        m.Add(ReadArrayElement<double>(array, kRealElementWidth, i));
        break;
      case VT_ARRAY_INTEGER:
        m.Add(ReadArrayElement<sWORD>(array, kIntegerElementWidth, i));
        break;
      default:  // longints and times
        m.Add(ReadArrayElement<sLONG>(array, kLongElementWidth, i));
        break;
    }
  }
  return m;
}

VValue* NewReal(long double v) { return new (std::nothrow) nexa::VReal(double(v)); }

VValue* NewDuration(long double seconds) {
  return new (std::nothrow) nexa::VDuration(nexa::sLONG8(std::llround(seconds * 1000)));
}

VValue* NewTimeAtMidnight(const DateRecord& date) {
  auto* time = new (std::nothrow) nexa::VTime();
  if (time && !IsEmptyDate(date)) time->FromUTCTime(date.year, date.month, date.day);
  return time;
}

}  // namespace

sWORD ArrayAggregate(const ValueCell* array, sLONG function, nexa::VCollator*, VValue** outValue) {
  *outValue = nullptr;
  if (!IsArrayValueType(array->type)) return kErrStatisticsKind;
  sLONG count = array->u.array.count;
  switch (array->type) {
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT: {
      long double result;
      if (NumberMoments(array).Get(function, result)) *outValue = NewReal(result);
      return 0;
    }
    case VT_ARRAY_TIME: {
      long double result;
      if (!NumberMoments(array).Get(function, result)) return 0;
      bool plainNumber = function == kAggregateSumOfSquares || function == kAggregateVariance ||
                         function == kAggregateCount;
      *outValue = plainNumber ? NewReal(result) : NewDuration(result);
      return 0;
    }
    case VT_ARRAY_DATE: {
      if (function == kAggregateCount) {
        *outValue = NewReal(count);
        return 0;
      }
      if (function != kAggregateMaximum && function != kAggregateMinimum) return kErrStatisticsKind;
      DateRecord chosen{};
      sLONG last = ArrayLastStoredElement(array);
      for (sLONG i = 1; i <= last; ++i) {
        DateRecord d = ReadArrayElement<DateRecord>(array, kDateElementWidth, i);
        bool better = function == kAggregateMaximum ? DateOnOrAfter(d, chosen) : DateOnOrBefore(d, chosen);
        if (i == 1 || better) chosen = d;
      }
      *outValue = NewTimeAtMidnight(chosen);
      return 0;
    }
    case VT_ARRAY_BOOLEAN: {
      sLONG trues = 0, last = ArrayLastStoredElement(array);
      for (sLONG i = 1; i <= last; ++i) trues += GetBooleanElement(array, i);
      switch (function) {
        case kAggregateSum:
          *outValue = NewReal(trues);
          return 0;
        case kAggregateMaximum:
          *outValue = NewReal(trues > 0 ? 1 : 0);
          return 0;
        case kAggregateMinimum:
          *outValue = NewReal(count > 0 && trues == count ? 1 : 0);
          return 0;
        case kAggregateCount:
          *outValue = NewReal(count);
          return 0;
        default:
          *outValue = NewReal(0);
          return kErrStatisticsKind;
      }
    }
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT:
      if (function == kAggregateCount) *outValue = NewReal(count);
      return 0;
    default:
      if (function != kAggregateCount) return kErrStatisticsKind;
      *outValue = new (std::nothrow) nexa::VLong(count);
      return 0;
  }
}
