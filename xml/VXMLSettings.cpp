#include "xml/VXMLSettings.h"

using nexa::sLONG;
using nexa::sWORD;

sWORD VXMLSettings::SetOption(sLONG selector, sLONG value) {
  auto inRange = [&](sLONG low, sLONG high) { return value >= low && value <= high; };
  switch (selector) {
    case 1:
      if (!inRange(1, 2)) return kErrBadOption;
      stringMode = value;
      return 0;
    case 2:
      if (!inRange(1, 5)) return kErrBadOption;
      dateForm = value;
      return 0;
    case 3:
      if (!inRange(1, 5)) return kErrBadOption;
      timeForm = value;
      return 0;
    case 4:
      if (!inRange(1, 2)) return kErrBadOption;
      indentation = value == 1;
      return 0;
    case 5:
      if (!inRange(1, 2)) return kErrBadOption;
      binaryPrefix = value == 2;
      return 0;
    case 6:
      if (!inRange(1, 2)) return kErrBadOption;
      pictureAsPNG = value == 1;
      return 0;
    default: return kErrBadOption;
  }
}

sLONG VXMLSettings::GetOption(sLONG selector) const {
  switch (selector) {
    case 1: return stringMode;
    case 2: return dateForm;
    case 3: return timeForm;
    case 4: return indentation ? 1 : 2;
    case 5: return binaryPrefix ? 2 : 1;
    case 6: return pictureAsPNG ? 1 : 2;
    default: return kErrBadOption;
  }
}
