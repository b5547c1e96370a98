#include "forms/VScriptRef.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {
constexpr sLONG kEventClicked = 4;
constexpr sLONG kEventDoubleClicked = 13;
}  // namespace

VScriptRef::VScriptRef(VQzDatabase* database, const nexa::VString& name, sLONG methodID, uLONG maskLow, uLONG maskHigh)
    : fDatabase(database), fName(name), fMethodID(methodID), fEventMask(nexa::uLONG8(maskHigh) << 32 | maskLow) {}

bool VScriptRef::IsEventEnabled(sLONG code, sLONG* outDelivered) const {
  if (outDelivered) *outDelivered = code;
  if (fMethodID == 0) return false;
  if (code < 0 || code == 0 || code == 2 || code > 59) return true;
  if (fEventMask >> code & 1) return true;
  if (code != kEventDoubleClicked) return false;
  if (outDelivered) *outDelivered = kEventClicked;
  return (fEventMask >> kEventClicked & 1) != 0;
}

bool VScriptRef::SetEventMask(uLONG maskLow, uLONG maskHigh) {
  if (fMethodID == 0) return false;
  fEventMask = nexa::uLONG8(maskHigh) << 32 | maskLow;
  return true;
}
