#include "runtime/MacTextHandles.h"

#include <cstring>
#include <string>

#include "legacy/compat/MacCharset.h"

nexa::sWORD WriteMacTextToHandle(const nexa::VString& text, Handle handle) {
  constexpr nexa::sWORD kNoRoom = -3;
  if (!handle) return kNoRoom;
  std::string bytes;
  VStringToMacBytes(text, bytes, kMaxMacTextBytes);
  if (SetHandleSizeChecked(handle, nexa::sLONG8(bytes.size())) != 0) return kNoRoom;
  if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return 0;
}
