// The print settings block that plug-ins read and write: 186 bytes in the writer's byte order,
// the print record embedded at the offset its first field gives.
#include <cstring>

#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr sLONG kPsbRecordOffset = 66;

template <typename T>
void PsbPut(uBYTE* block, size_t offset, T value) {
  std::memcpy(block + offset, &value, sizeof value);
}

template <typename T>
T PsbGet(const uBYTE* block, size_t offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

void PsbSwap(uBYTE* bytes, size_t offset, size_t width) {
  for (size_t i = 0; i < width / 2; ++i) std::swap(bytes[offset + i], bytes[offset + width - 1 - i]);
}

void PsbSwapWords(uBYTE* bytes, size_t from, size_t to) {
  for (size_t at = from; at + 2 <= to; at += 2) PsbSwap(bytes, at, 2);
}

}  // namespace

vuzorere::Handle NewPrintSettingsBlock(vuzorere::Handle record) {
  using namespace vuzorere;
  if (!IsPrintRecord(record)) return nullptr;
  Handle block = NewHandleClear(kPrintSettingsBlockSize);
  if (!block) return nullptr;
  uBYTE* b = reinterpret_cast<uBYTE*>(*block);
  PsbPut<sLONG>(b, 0, kPsbRecordOffset);
  PsbPut<sWORD>(b, 4, 1);
  PsbPut<sLONG>(b, 16, PrReadWord(record, kPrCopies));
  PsbPut<sLONG>(b, 20, PrReadWord(record, kPrFirstPage));
  PsbPut<sLONG>(b, 24, PrReadWord(record, kPrLastPage));
  PsbPut<double>(b, 40, PrReadWord(record, kPrHorizontalResolution));
  PsbPut<double>(b, 48, PrReadWord(record, kPrVerticalResolution));
  for (int side = 0; side < 4; ++side) PsbPut<sWORD>(b, 56 + 2 * side, PrReadWord(record, kPrPageRect + 2 * side));
  std::memcpy(b + kPsbRecordOffset, *record, kPrintRecordSize);
  return block;
}

bool SetPrintRecordFromBlock(vuzorere::Handle record, vuzorere::Handle block) {
  if (!vuzorere::IsPrintRecord(record) || !block || !*block) return false;
  const sLONG size = vuzorere::GetHandleSize(block);
  const sLONG offset = PsbGet<sLONG>(reinterpret_cast<const uBYTE*>(*block), 0);
  // A block whose offset points outside it gives nothing.
  if (size < 4 || offset < 4 || offset > size - kPrintRecordSize) return false;
  std::memcpy(*record, *block + offset, kPrintRecordSize);
  return true;
}

void SwapPrintSettingsBlock(vuzorere::Handle block) {
  if (!block || !*block || vuzorere::GetHandleSize(block) < 6) return;
  const sLONG size = vuzorere::GetHandleSize(block);
  uBYTE* b = reinterpret_cast<uBYTE*>(*block);
  PsbSwap(b, 0, 4);
  PsbSwap(b, 4, 2);
  // The version as this machine reads it once turned: one turn makes it readable, the other
  // turn (back to the writer's order) finds it in this machine's order before it is turned.
  const sWORD turned = PsbGet<sWORD>(b, 4);
  sWORD before = turned;
  PsbSwap(reinterpret_cast<uBYTE*>(&before), 0, 2);
  if (turned != 1 && before != 1) return;
  if (size < kPrintSettingsBlockSize) return;
  for (size_t at : {6, 10, 16, 20, 24}) PsbSwap(b, at, 4);
  for (size_t at : {14, 28, 38}) PsbSwap(b, at, 2);
  for (size_t at : {30, 40, 48}) PsbSwap(b, at, 8);
  PsbSwapWords(b, 56, 64);
  sLONG offset = PsbGet<sLONG>(b, 0);
  if (turned != 1) PsbSwap(reinterpret_cast<uBYTE*>(&offset), 0, 4);  // still in the other order
  if (offset < 66 || offset > size - kPrintRecordSize) return;
  SwapPrintRecordBytes(b + offset);
}

void SwapPrintRecordBytes(uBYTE* r) {
  PsbSwapWords(r, 0, 30);
  PsbSwapWords(r, 32, 56);
  PsbSwapWords(r, 62, 68);
  PsbSwap(r, 70, 4);
  PsbSwap(r, 74, 4);
  PsbSwap(r, 78, 2);
  PsbSwapWords(r, 82, 120);
}
