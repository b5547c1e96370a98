#pragma once
// Inside the print session only.
#include <cstddef>

#include "legacy/toolbox/core/OldTypes.h"
#include "platform/win32/Winspool.h"

namespace oldbox {

class VString;

// Device pixels at a resolution as hundredths of a millimetre, truncated.
inline sLONG PixelsToHundredths(sLONG8 pixels, sLONG dpi) { return sLONG(pixels * 2540 / dpi); }
// Page units at a scale as tenths of a millimetre of paper, the settings' own unit.
inline win32::SHORT PageUnitsToTenths(sLONG length, sLONG scale) {
  return win32::SHORT(sLONG8(length) * scale / 1000);
}
// Hundredths of a millimetre of paper as page units at a scale, truncated.
inline sLONG PaperToPageUnits(sLONG length, sLONG scale) {
  return scale != 100 && scale > 0 ? sLONG(length * (100.0 / scale)) : length;
}

// A legacy string as the system's ANSI text (UTF-8 here), cut to capacity with its terminator.
void ToSystemText(const VString& text, char* out, size_t capacity);

// The printer settings locked for one operation; null when there are none or they cannot be.
class StSettingsLock {
 public:
  explicit StSettingsLock(win32::HGLOBAL settings);
  ~StSettingsLock();
  StSettingsLock(const StSettingsLock&) = delete;
  StSettingsLock& operator=(const StSettingsLock&) = delete;
  win32::DEVMODEA* Get() const { return fMode; }

 private:
  win32::HGLOBAL fSettings;
  win32::DEVMODEA* fMode;
};

}  // namespace oldbox
