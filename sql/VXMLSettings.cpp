#include "sql/VXMLSettings.h"

#include "sql/VSQLProcessState.h"

using nexa::sLONG;
using nexa::sWORD;

VXMLSettings::~VXMLSettings() = default;

sWORD VXMLSettings::SetOption(sLONG selector, sLONG value) {
  auto inRange = [&](sLONG low, sLONG high) { return value >= low && value <= high; };
  switch (selector) {
    case 1:
      if (!inRange(1, 2)) return kErrBadOption;
      fOption1 = value;
      return 0;
    case 2:
      if (!inRange(1, 5)) return kErrBadOption;
      fDateEncoding = value;
      return 0;
    case 3:
      if (!inRange(1, 5)) return kErrBadOption;
      fTimeEncoding = value;
      return 0;
    case 4:
      if (!inRange(1, 2)) return kErrBadOption;
      fIndentation = value == 1;
      return 0;
    case 5:
      if (!inRange(1, 2)) return kErrBadOption;
      fBinaryPrefix = value == 2;
      return 0;
    case 6:
      if (!inRange(1, 2)) return kErrBadOption;
      fPictureAsPNG = value == 1;
      return 0;
    default: return kErrBadOption;
  }
}

sLONG VXMLSettings::GetOption(sLONG selector) const {
  switch (selector) {
    case 1: return fOption1;
    case 2: return fDateEncoding;
    case 3: return fTimeEncoding;
    case 4: return fIndentation ? 1 : 2;
    case 5: return fBinaryPrefix ? 2 : 1;
    case 6: return fPictureAsPNG ? 1 : 2;
    default: return kErrBadOption;
  }
}

VXMLSettings& GetXMLSettings(VDBLanguageContext* context) {
  static VXMLSettings defaults;
  VSQLProcessState* state = VSQLProcessState::Get(context);
  if (!state) return defaults;
  if (!state->fXMLSettings) state->fXMLSettings = std::make_unique<VXMLSettings>();
  return *state->fXMLSettings;
}
