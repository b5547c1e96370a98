#include "commands/CommandLengthLimits.h"

#include <cstdint>

#include "platform/fundus/VString.h"

namespace {
nexa::sLONG8 gTextLengthLimit = nexa::VString::kMaxLength;
}

nexa::sLONG8 GetTextLengthLimit() { return gTextLengthLimit; }

StTextLengthLimit::StTextLengthLimit(nexa::sLONG8 limit) : fPrevious(gTextLengthLimit) { gTextLengthLimit = limit; }
StTextLengthLimit::~StTextLengthLimit() { gTextLengthLimit = fPrevious; }

bool AppendedTextFits(nexa::sLONG8 length, nexa::sLONG8 added, nexa::sLONG8 limit) {
  // Each is checked alone first, so that the sum cannot overflow either.
  return length >= 0 && added >= 0 && length <= limit && added <= limit - length;
}

bool AppendedTextFits(nexa::sLONG8 length, nexa::sLONG8 added) {
  return AppendedTextFits(length, added, gTextLengthLimit);
}

bool NotificationMilliseconds(nexa::sLONG8 seconds, nexa::sLONG8& outMilliseconds) {
  constexpr nexa::sLONG8 kMaxMilliseconds = INT32_MAX;
  if (seconds < 0 || seconds > kMaxMilliseconds / 1000) return false;
  outMilliseconds = seconds * 1000;
  return true;
}
