#pragma once
// Statistics over the elements 1..count of an array, for the language and the footers of list
// boxes. Results are new toolbox values owned by the caller.
#include "language/values/ValueCell.h"

namespace nexa {
class VCollator;
class VValue;
}  // namespace nexa

enum : nexa::sLONG {
  kAggregateSum = 1,
  kAggregateAverage = 2,
  kAggregateMaximum = 3,
  kAggregateMinimum = 4,
  kAggregateSumOfSquares = 5,
  kAggregateStandardDeviation = 6,
  kAggregateVariance = 7,
  kAggregateCount = 8,
};

// Numbers (real, integer, longint arrays) give reals; times give durations for the sum,
// average, extremes and deviation and reals for the others; dates give the latest and earliest
// as times at midnight UTC; booleans the number of trues, any, all; every array its count.
// The variance is the sample variance. An average of no element, and a variance or deviation
// of fewer than two, is 0. -2 for a function the kind does not have (or not an array), with
// no result unless said otherwise; a null result with 0 when it cannot be allocated.
nexa::sWORD ArrayAggregate(const ValueCell* array, nexa::sLONG function, nexa::VCollator* collator,
                           nexa::VValue** outValue);
