#include "legacy/compat/ValueBridges.h"

#include <cstring>

nexa::sLONG ToolboxErrorToLegacyCode(nexa::VError error) {
  if (error == nexa::VE_OK) return 0;
  if (nexa::ErrorComponent(error) != nexa::kCOMPONENT_NEXA) return -1;
  switch (nexa::ErrorCode(error)) {
    case 200: return 200;
    case 201: return 201;
    case 202: return 202;
    case 203: return 214;
    case 204: return 213;
    case 205: return 208;
    case 206: return 218;
    default: return -1;
  }
}

void ResetPrintRecordJob(vuzorere::Handle printRecord) {
  constexpr size_t kFirstPage = 62, kLastPage = 64, kCopies = 66;
  if (!printRecord || !*printRecord || vuzorere::GetHandleSize(printRecord) < vuzorere::Size(kCopies + 2)) return;
  const int16_t first = 0, last = 0, copies = 1;
  std::memcpy(*printRecord + kFirstPage, &first, 2);
  std::memcpy(*printRecord + kLastPage, &last, 2);
  std::memcpy(*printRecord + kCopies, &copies, 2);
}
