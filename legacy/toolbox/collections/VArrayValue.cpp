#include "legacy/toolbox/collections/VArrayValue.h"

#include <cstring>

#include "legacy/toolbox/collections/VChainList.h"
#include "legacy/toolbox/collections/VStacks.h"
#include "legacy/toolbox/core/VMemoryMgr.h"

namespace oldbox {

VArrayValue::VArrayValue() : VValueMultiple(-1) {
  fNull = false;
  fData = VMemoryMgr::Get()->NewClearedHandle(0, 64);
}

VArrayValue::~VArrayValue() {
  LinkTo(nullptr);
  if (fData && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(fData);
}

bool VArrayValue::ResolveIndex(sLONG& index) const {
  if (index == -1) index = fCurrent;
  return index >= 1 && index <= fCount;
}

bool VArrayValue::ResizeData(sLONG bytes) { return fData && VMemoryMgr::Get()->SetHandleSizeClear(fData, bytes); }

void VArrayValue::SetCount(sLONG count, bool force) {
  if (count == fCount) return;
  if (count < 0) count = 0;
  if (fCapacity < count || force) {
    if (!ResizeData(count * fElementSize + fHeaderOffset)) return;
    fCapacity = count;
  }
  fCount = count;
  if (fCurrent > count) fCurrent = count;
}

void VArrayValue::InsertElements(sLONG index, sLONG count, bool noSort) {
  sLONG tail = fCount + 1 - index;
  SetCount(fCount + count, false);
  if (tail != 0) MoveElements(index, index + count, tail);
  if (fAutoSort && !noSort) Sort(false);
}

void VArrayValue::DeleteElements(sLONG index, sLONG count) {
  if (count <= 0) return;
  DisposeElementsAt(index, count);
  sLONG tail = fCount + 1 - index - count;
  if (tail > 0) MoveElements(index + count, index, tail);
  SetCount(fCount - count, true);
}

void VArrayValue::MoveElements(sLONG from, sLONG to, sLONG count) {
  if (from < 1 || from > fCount || to < 1 || to > fCount || from == to || count < 1) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  sLONG size = memory->GetHandleSize(fData);
  sLONG end = fHeaderOffset + (to - 1 + count) * fElementSize;
  if (end > size) return;
  memory->LockHandle(fData);
  char* source = ElementAddress(from);
  char* target = ElementAddress(to);
  size_t bytes = size_t(count) * size_t(fElementSize);
  std::memmove(target, source, bytes);
  // Zero what the block left and did not cover again.
  if (to > from)
    std::memset(source, 0, size_t(target - source) < bytes ? size_t(target - source) : bytes);
  else {
    char* oldEnd = source + bytes;
    char* newEnd = target + bytes;
    if (oldEnd > newEnd) std::memset(newEnd > source ? newEnd : source, 0, size_t(oldEnd - (newEnd > source ? newEnd : source)));
  }
  memory->UnlockHandle(fData);
}

void VArrayValue::CopyHeader(const VArrayValue& other) {
  fHeaderOffset = other.fHeaderOffset;
  fElementSize = other.fElementSize;
  fCapacity = other.fCapacity;
  fCount = other.fCount;
  fCurrent = other.fCurrent;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (fData) memory->DisposeHandle(fData);
  fData = memory->DuplicateHandle(other.fData);
  if (!fData) {
    fData = memory->NewClearedHandle(0, 64);
    fCapacity = fCount = fCurrent = 0;
  }
  fLinks = nullptr;
  fAutoSort = other.fAutoSort;
}

void VArrayValue::CopyFrom(const VArrayValue& other) {
  if (&other == this) return;
  if (fCount > 0) DisposeElementsAt(1, fCount);
  VHandle copy = VMemoryMgr::Get()->DuplicateHandle(other.fData);
  if (!copy) return;
  fHeaderOffset = other.fHeaderOffset;
  fElementSize = other.fElementSize;
  fCapacity = other.fCapacity;
  fCount = other.fCount;
  fCurrent = other.fCurrent;
  if (fData) VMemoryMgr::Get()->DisposeHandle(fData);
  fData = copy;
  // This array keeps the other's objects; the other takes fresh copies of them.
  const_cast<VArrayValue&>(other).DuplicateElements();
}

void VArrayValue::SetSelectedIndex(sLONG index) {
  if (index < 0) index = 0;
  if (index > fCount) index = fCount;
  fCurrent = index;
}

void VArrayValue::SetAutoSort(bool autoSort) {
  bool changed = autoSort != fAutoSort;
  fAutoSort = autoSort;
  if (changed && autoSort) Sort(false);
}

sLONG VArrayValue::GetLinkCount() const { return fLinks ? fLinks->GetCount() : 0; }

void VArrayValue::LinkTo(VArrayValue* other) {
  if (fLinks) {
    VChainListPtrOf<VObject*>* list = fLinks;
    VObject* self = this;
    list->Remove(self, true);
    if (list->GetCount() <= 1) {
      if (list->GetCount() == 1) {
        auto* last = static_cast<VArrayValue*>(list->GetFirst());
        last->fLinks = nullptr;
        list->RemoveAt(1, true);
      }
      delete list;
    }
    fLinks = nullptr;
  }
  if (!other || other == this) return;
  if (!other->fLinks) {
    other->fLinks = new VChainListPtrOf<VObject*>();
    other->fLinks->Add(other);
  }
  fLinks = other->fLinks;
  fLinks->Add(this);
}

void VArrayValue::SwapElements(sLONG first, sLONG second, sLONG* permutation) {
  if (first == second) return;
  char buffer[256];
  size_t size = size_t(fElementSize);
  char* a = ElementAddress(first + 1);
  char* b = ElementAddress(second + 1);
  std::memcpy(buffer, a, size);
  std::memcpy(a, b, size);
  std::memcpy(b, buffer, size);
  if (permutation) {
    sLONG entry = permutation[first];
    permutation[first] = permutation[second];
    permutation[second] = entry;
  }
  if (fCurrent == first + 1)
    fCurrent = second + 1;
  else if (fCurrent == second + 1)
    fCurrent = first + 1;
}

void VArrayValue::Sort(bool descending) {
  if (fCount < 2) return;
  sLONG* permutation = nullptr;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (fLinks) {
    for (sLONG i = 1; i <= fLinks->GetCount(); ++i)
      if (static_cast<VArrayValue*>(fLinks->GetAt(i))->fCount != fCount) return;
    permutation = reinterpret_cast<sLONG*>(memory->NewPointer(fCount * sLONG(sizeof(sLONG))));
    if (!permutation) return;
    for (sLONG i = 0; i < fCount; ++i) permutation[i] = i;
  }
  const sLONG direction = descending ? -1 : 1;
  auto notGreater = [&](sLONG a, sLONG pivot) {
    return direction * CompareElements(ElementAddress(a + 1), ElementAddress(pivot + 1)) <= 0;
  };
  auto notLess = [&](sLONG a, sLONG pivot) {
    return direction * CompareElements(ElementAddress(a + 1), ElementAddress(pivot + 1)) >= 0;
  };
  VLongStack pending;
  sLONG lo = 0;
  sLONG hi = fCount - 1;
  for (;;) {
    if (lo < hi) {
      if (hi - lo > 4) SwapElements((lo + hi) / 2, hi, permutation);
      sLONG left = lo;
      sLONG right = hi - 1;
      for (;;) {
        while (left <= right && notGreater(left, hi)) ++left;
        while (right >= left && notLess(right, hi)) --right;
        if (left < right) {
          SwapElements(left, right, permutation);
          continue;
        }
        SwapElements(left, hi, permutation);
        break;
      }
      sLONG p = left;
      if (p - lo > hi - p) {
        pending.Push(lo);
        pending.Push(p - 1);
        lo = p + 1;
      } else {
        pending.Push(p + 1);
        pending.Push(hi);
        hi = p - 1;
      }
      continue;
    }
    if (pending.GetCount() == 0) break;
    hi = pending.Pop();
    lo = pending.Pop();
  }
  if (permutation) {
    for (sLONG i = 1; i <= fLinks->GetCount(); ++i) {
      auto* linked = static_cast<VArrayValue*>(fLinks->GetAt(i));
      if (linked != this) linked->Reorder(permutation);
    }
    memory->DisposePointer(permutation);
  }
}

void VArrayValue::Reorder(const sLONG* permutation) {
  if (fCount < 1 || fElementSize <= 0) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle copy = memory->DuplicateHandle(fData);
  if (!copy) return;
  size_t size = size_t(fElementSize);
  const char* source = *copy + fHeaderOffset;
  for (sLONG i = 0; i < fCount; ++i) {
    sLONG from = permutation[i];
    if (from >= 0 && from < fCount) std::memcpy(ElementAddress(i + 1), source + size_t(from) * size, size);
  }
  memory->DisposeHandle(copy);
}

void VArrayValue::Reverse() {
  if (fElementSize <= 0) return;
  char buffer[256];
  size_t size = size_t(fElementSize);
  for (sLONG i = 1, j = fCount; i < j; ++i, --j) {
    char* a = ElementAddress(i);
    char* b = ElementAddress(j);
    std::memcpy(buffer, a, size);
    std::memcpy(a, b, size);
    std::memcpy(b, buffer, size);
  }
}

sLONG VArrayValue::BeginAppend(bool propagate, sLONG* outSaved) {
  *outSaved = fCurrent;
  sLONG index = fCount + 1;
  fCurrent = index;
  InsertElements(index, 1, true);
  if (fLinks && propagate)
    for (sLONG i = 1; i <= fLinks->GetCount(); ++i) {
      auto* linked = static_cast<VArrayValue*>(fLinks->GetAt(i));
      if (linked != this) linked->InsertElements(index, 1, true);
    }
  return index;
}

sLONG VArrayValue::EndAppend(sLONG saved, sLONG index) {
  fCurrent = saved > fCount ? fCount : saved;
  return index;
}

template <class Store>
sLONG VArrayValue::AppendWith(bool propagate, Store store) {
  sLONG saved;
  sLONG index = BeginAppend(propagate, &saved);
  store(index);
  return EndAppend(saved, index);
}

sLONG VArrayValue::AppendBoolean(bool value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromBoolean(value, index); });
}

sLONG VArrayValue::AppendWord(sWORD value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromWord(value, index); });
}

sLONG VArrayValue::AppendLong(sLONG value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromLong(value, index); });
}

sLONG VArrayValue::AppendTime(sLONG value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromTime(value, index); });
}

sLONG VArrayValue::AppendReal(double value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromReal(value, index); });
}

sLONG VArrayValue::AppendBigLong(const VValue& value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromBigLong(value, index); });
}

sLONG VArrayValue::AppendDate(const VDateRecord& value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromDate(value, index); });
}

sLONG VArrayValue::AppendString(const VString& value, bool propagate) {
  return AppendWith(propagate, [&](sLONG index) { FromString(value, index); });
}

}  // namespace oldbox
