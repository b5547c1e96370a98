#pragma once
// Inside the print session only.
#include <cstddef>

#include "platform/win32/Winspool.h"

namespace oldbox {

class VString;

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
