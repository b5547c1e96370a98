#pragma once
// Sizes a command computes from a method's values, checked before anything is allocated or shown:
// a length past its limit is the command's error, never a wrapped number.
#include "platform/fundus/Kernel.h"

// The longest text a command builds; a test may lower it for a scope.
nexa::sLONG8 GetTextLengthLimit();
class StTextLengthLimit {
 public:
  explicit StTextLengthLimit(nexa::sLONG8 limit);
  ~StTextLengthLimit();
  StTextLengthLimit(const StTextLengthLimit&) = delete;
  StTextLengthLimit& operator=(const StTextLengthLimit&) = delete;

 private:
  nexa::sLONG8 fPrevious;
};

// Whether a text of that length with that many characters added stays within the limit.
bool AppendedTextFits(nexa::sLONG8 length, nexa::sLONG8 added, nexa::sLONG8 limit);
bool AppendedTextFits(nexa::sLONG8 length, nexa::sLONG8 added);

// A notification's display time: the seconds as milliseconds, which the notification area keeps
// in a signed 32-bit count. False for negative seconds or too many.
bool NotificationMilliseconds(nexa::sLONG8 seconds, nexa::sLONG8& outMilliseconds);
