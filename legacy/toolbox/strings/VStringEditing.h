#pragma once
// The storage steps that the UTF-16 and the 8-bit strings share, over their units (UniChar or
// uBYTE): scratch room for conversions, and editing in place. Included by the string sources
// only.
#include <cstring>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

// Room for converted text: on the stack for short runs, else a pointer block.
template <class TUnit, size_t StackUnits>
class StStringScratch {
 public:
  explicit StStringScratch(sLONG units) {
    if (units > sLONG(StackUnits)) {
      fBlock = reinterpret_cast<TUnit*>(VMemoryMgr::Get()->NewPointer(units * sLONG(sizeof(TUnit))));
      fData = fBlock;
    }
  }
  ~StStringScratch() {
    if (fBlock) VMemoryMgr::Get()->DisposePointer(fBlock);
  }
  StStringScratch(const StStringScratch&) = delete;
  StStringScratch& operator=(const StStringScratch&) = delete;
  TUnit* Data() const { return fData; }

 private:
  TUnit fStack[StackUnits];
  TUnit* fBlock = nullptr;
  TUnit* fData = fStack;
};

template <class TUnit>
sLONG ZeroTerminatedLength(const TUnit* text) {
  sLONG length = 0;
  while (text[length] != 0) ++length;
  return length;
}

template <class TUnit>
void EditKeepSubString(VString& text, sLONG start, sLONG count) {
  sLONG length = text.GetLength();
  if (start > length || count < 1) {
    text.Clear();
    return;
  }
  if (count > length - start + 1) count = length - start + 1;
  if (start > 1) {
    auto* data = static_cast<TUnit*>(text.LockData());
    std::memmove(data, data + start - 1, size_t(count) * sizeof(TUnit));
    text.UnlockData();
  }
  text.SetLength(count);
}

// Inserts the source's units (already in the string's set) before the position, cutting the
// tail so that the result stays within the maximum length.
template <class TUnit>
void EditInsert(VString& text, const VString& source, sLONG position) {
  sLONG length = text.GetLength();
  sLONG maximum = text.GetMaxLength();
  if (position < 1) position = 1;
  if (position > length + 1) position = length + 1;
  sLONG insert = source.GetLength();
  if (insert > maximum - (position - 1)) insert = maximum - (position - 1);
  sLONG tail = length - (position - 1);
  if (position - 1 + insert + tail > maximum) tail = maximum - (position - 1) - insert;
  if (insert <= 0 || !text.SetLength(position - 1 + insert + tail)) return;
  auto* data = static_cast<TUnit*>(text.LockData());
  const auto* from = static_cast<const TUnit*>(source.LockData());
  if (data && from) {
    std::memmove(data + position - 1 + insert, data + position - 1, size_t(tail) * sizeof(TUnit));
    std::memmove(data + position - 1, from, size_t(insert) * sizeof(TUnit));
  }
  source.UnlockData();
  text.UnlockData();
}

template <class TUnit>
void EditReplace(VString& text, const VString& source, sLONG start, sLONG count) {
  sLONG length = text.GetLength();
  if (start > length || start < 1) return;
  if (count > length - start + 1) count = length - start + 1;
  if (count < 0) count = 0;
  sLONG insert = source.GetLength();
  sLONG tail = length - (start - 1) - count;
  sLONG total = length + insert - count;
  // Grown first when the text gets longer, so the block may move before an address is kept.
  if (total > text.GetMaxLength() || (total > length && !text.SetLength(total))) return;
  auto* data = static_cast<TUnit*>(text.LockData());
  const auto* from = static_cast<const TUnit*>(source.LockData());
  if (data && (from || insert == 0)) {
    std::memmove(data + start - 1 + insert, data + start - 1 + count, size_t(tail) * sizeof(TUnit));
    if (insert > 0) std::memmove(data + start - 1, from, size_t(insert) * sizeof(TUnit));
  }
  source.UnlockData();
  text.UnlockData();
  if (total <= length) text.SetLength(total);
}

template <class TUnit>
void EditRemove(VString& text, sLONG start, sLONG count) {
  sLONG length = text.GetLength();
  if (start > length || start < 1 || count <= 0) return;
  if (count > length - start + 1) count = length - start + 1;
  auto* data = static_cast<TUnit*>(text.LockData());
  std::memmove(data + start - 1, data + start - 1 + count, size_t(length - start + 1 - count) * sizeof(TUnit));
  text.UnlockData();
  text.SetLength(length - count);
}

template <class TUnit>
sLONG EditFindUnit(const VString& text, TUnit unit, sLONG start, bool backwards) {
  sLONG length = text.GetLength();
  if (start < 1 || start > length) return 0;
  const auto* data = static_cast<const TUnit*>(text.LockData());
  sLONG found = 0;
  for (sLONG p = start; p >= 1 && p <= length && !found; p += backwards ? -1 : 1)
    if (data[p - 1] == unit) found = p;
  text.UnlockData();
  return found;
}

}  // namespace oldbox
