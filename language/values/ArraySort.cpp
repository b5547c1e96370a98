#include "language/values/ArraySort.h"

#include <cstring>
#include <memory>
#include <new>

#include "language/values/ArrayCells.h"
#include "language/values/LegacyText.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "platform/fundus/VString.h"
#include "runtime/YieldHook.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

ValueCell* AsCell(ArrayRow& row) { return reinterpret_cast<ValueCell*>(&row); }

// The values of one key array, copied out so that comparisons never touch the array itself.
class KeyColumn {
 public:
  KeyColumn(const ValueCell* array, bool ascending, const nexa::VCollator* collator)
      : fType(array->type), fAscending(ascending), fCollator(collator) {
    sLONG last = ArrayLastStoredElement(array);
    fCount = last + 1;
    switch (fType) {
      case VT_ARRAY_REAL:
      case VT_ARRAY_INTEGER:
      case VT_ARRAY_LONGINT:
      case VT_ARRAY_TIME:
        fReals.resize(size_t(fCount));
        for (sLONG i = 0; i <= last; ++i) {
          if (fType == VT_ARRAY_TIME) {
            sLONG seconds;
            std::memcpy(&seconds, ArrayElementAddress(array, kTimeElementWidth, i), sizeof seconds);
            fReals[size_t(i)] = seconds;
          } else {
            fReals[size_t(i)] = GetRealElement(array, i);
          }
        }
        break;
      case VT_ARRAY_LONG8:
        fWholes.resize(size_t(fCount));
        for (sLONG i = 0; i <= last; ++i) {
          std::memcpy(&fWholes[size_t(i)], ArrayElementAddress(array, kLong8ElementWidth, i), sizeof(sLONG8));
        }
        break;
      case VT_ARRAY_DATE:
        fWholes.resize(size_t(fCount));
        for (sLONG i = 0; i <= last; ++i) {
          DateRecord d{};
          GetDateElement(array, i, &d);
          fWholes[size_t(i)] = sLONG8(d.year) * 10000 + d.month * 100 + d.day;
        }
        break;
      case VT_ARRAY_BOOLEAN:
        fWholes.resize(size_t(fCount));
        for (sLONG i = 0; i <= last; ++i) fWholes[size_t(i)] = GetBooleanElement(array, i);
        break;
      case VT_ARRAY_TEXT:
      case VT_ARRAY_STRING:
      case VT_ARRAY_UNITEXT:
        // Legacy texts are converted once here rather than at every comparison.
        fTexts.resize(size_t(fCount));
        fPresent.resize(size_t(fCount));
        for (sLONG i = 0; i <= last; ++i) {
          GetTextElement(array, i, fTexts[size_t(i)]);
          if (fType == VT_ARRAY_TEXT) {
            fPresent[size_t(i)] = TextElement(array, i).block != nullptr;
          } else {
            fPresent[size_t(i)] = !fTexts[size_t(i)].IsEmpty();
          }
        }
        break;
      default:
        fCount = 0;
        break;
    }
  }

  bool Ascending() const { return fAscending; }

  // 1 when y sorts before x, 2 when x sorts before y, 0 when equal.
  sLONG Compare(sLONG x, sLONG y) const {
    if (x >= fCount || y >= fCount) return 0;
    size_t a = size_t(x), b = size_t(y);
    if (!fReals.empty()) return Order(fReals[a] < fReals[b], fReals[a] > fReals[b]);
    if (!fWholes.empty()) return Order(fWholes[a] < fWholes[b], fWholes[a] > fWholes[b]);
    if (fTexts.empty()) return 0;
    // A text without block (legacy) or an empty string sorts before the others.
    if (fType != VT_ARRAY_UNITEXT && fPresent[a] != fPresent[b]) return fPresent[a] ? 1 : 2;
    if (fType != VT_ARRAY_UNITEXT && !fPresent[a]) return 0;
    const VString& s = fTexts[a];
    const VString& t = fTexts[b];
    // Unicode keys follow the request's collation; legacy ones the current collator.
    return CompareUniStrings(s.GetCPointer(), s.GetLength(), t.GetCPointer(), t.GetLength(), false,
                             fType == VT_ARRAY_UNITEXT ? fCollator : nullptr);
  }

 private:
  static sLONG Order(bool before, bool after) { return before ? 2 : after ? 1 : 0; }

  uint8_t fType;
  bool fAscending;
  const nexa::VCollator* fCollator;
  sLONG fCount = 0;
  std::vector<double> fReals;
  std::vector<sLONG8> fWholes;
  std::vector<VString> fTexts;
  std::vector<bool> fPresent;
};

}  // namespace

// The sorter of one request: a permutation block and a work buffer of count + 1 entries.
class QSortMultiArray {
 public:
  explicit QSortMultiArray(MultiArraySortRequest* request) : fRequest(request) {}

  virtual ~QSortMultiArray() {
    if (fRequest->permutation) {
      UnlockHandle(fRequest->permutation);
      DisposeHandleChecked(fRequest->permutation);
      fRequest->permutation = nullptr;
    }
  }

  // False when the permutation or the work buffer cannot be made.
  bool Prepare() {
    sLONG count = fRequest->elementCount;
    for (const SortKey& key : fRequest->keys) {
      if (key.arrayIndex < 0 || size_t(key.arrayIndex) >= fRequest->arrays.size()) continue;
      fKeys.emplace_back(AsCell(fRequest->arrays[size_t(key.arrayIndex)]), key.ascending != 0, fRequest->collator);
    }
    fRequest->permutation = NewHandleChecked((sLONG8(count) + 1) * sLONG8(sizeof(sLONG)));
    if (!fRequest->permutation) return false;
    LockHandle(fRequest->permutation);
    fPermutation = reinterpret_cast<sLONG*>(*fRequest->permutation);
    for (sLONG i = 0; i <= count; ++i) fPermutation[i] = i;
    fWork.resize(size_t(count) + 1);
    fMayYield = fRequest->refetch != nullptr;
    return true;
  }

  void Sort() {
    sLONG count = fRequest->elementCount;
    if (count < 2) return;
    sLONG n = count - 1;
    SortRange(0, n / 2);
    SortRange(n / 2 + 1, n);
    Merge(0, n / 2, n);
    if (n > kSortYieldSpan) Yield();
  }

  bool Yielded() const { return fYielded; }

  sLONG CompareSortPositions(sLONG a, sLONG b) const {
    sLONG x = fPermutation[a + 1], y = fPermutation[b + 1];
    if (x == y) return 0;
    for (const KeyColumn& key : fKeys) {
      sLONG r = key.Compare(x, y);
      if (r != 0) return key.Ascending() ? r : 3 - r;
    }
    return 0;
  }

 private:
  void SortRange(sLONG l, sLONG r) {
    if (l >= r) return;
    sLONG m = l + (r - l) / 2;
    SortRange(l, m);
    SortRange(m + 1, r);
    Merge(l, m, r);
    if (r - l > kSortYieldSpan) Yield();
  }

  // Takes from the right run only when its element sorts strictly first: equal ones keep order.
  void Merge(sLONG l, sLONG m, sLONG r) {
    sLONG i = l, j = m + 1, k = 0;
    while (i <= m && j <= r) {
      if (CompareSortPositions(i, j) == 1) {
        fWork[size_t(k++)] = fPermutation[1 + j++];
      } else {
        fWork[size_t(k++)] = fPermutation[1 + i++];
      }
    }
    while (i <= m) fWork[size_t(k++)] = fPermutation[1 + i++];
    while (j <= r) fWork[size_t(k++)] = fPermutation[1 + j++];
    std::memcpy(fPermutation + 1 + l, fWork.data(), size_t(k) * sizeof(sLONG));
  }

  void Yield() {
    if (!fMayYield) return;
    YieldToOtherProcesses();
    fYielded = true;
  }

  MultiArraySortRequest* fRequest;
  std::vector<KeyColumn> fKeys;
  std::vector<sLONG> fWork;
  sLONG* fPermutation = nullptr;
  bool fMayYield = false;
  bool fYielded = false;
};

sLONG AddSortArray(MultiArraySortRequest* request, const ValueCell* array) {
  ArrayRow row{};
  CopyValueCellRawLong(array, reinterpret_cast<ValueCell*>(&row));
  request->arrays.push_back(row);
  return sLONG(request->arrays.size()) - 1;
}

sWORD SortMultipleArrays(MultiArraySortRequest* request) {
  SetLastMemoryError(0);
  if (request->keys.empty() || request->keys[0].arrayIndex < 0 ||
      size_t(request->keys[0].arrayIndex) >= request->arrays.size()) {
    return 0;
  }
  request->elementCount = AsCell(request->arrays[size_t(request->keys[0].arrayIndex)])->u.array.count;
  try {
    QSortMultiArray sorter(request);
    if (!sorter.Prepare()) return GetLastMemoryError() ? GetLastMemoryError() : vuzorere::memFullErr;
    sorter.Sort();
    if (sorter.Yielded() && !request->refetch(request, request->refetchData)) return GetLastMemoryError();
    for (ArrayRow& row : request->arrays) {
      ApplyPermutation(AsCell(row), request);
      if (GetLastMemoryError() != 0) break;
    }
  } catch (const std::bad_alloc&) {
    SetLastMemoryError(vuzorere::memFullErr);
  }
  return GetLastMemoryError();
}

void ApplyPermutation(ValueCell* array, const MultiArraySortRequest* request) {
  sLONG count = request->elementCount;
  if (!IsArrayValueType(array->type) || array->u.array.count < count || count < 1) return;
  // The block must really hold every element the permutation names.
  if (ArrayLastStoredElement(array) < count) return;
  Handle copy = nullptr;
  if (DuplicateHandleChecked(array->u.array.block, copy) != 0 || !copy) return;
  const auto* permutation = reinterpret_cast<const sLONG*>(*request->permutation);
  char* target = *array->u.array.block;
  const char* source = *copy;
  if (array->type == VT_ARRAY_BOOLEAN) {
    for (sLONG j = 1; j <= count; ++j) {
      sLONG from = permutation[j];
      bool on = (uint8_t(source[from / 8]) >> (from % 8)) & 1;
      uint8_t mask = uint8_t(1u << (j % 8));
      target[j / 8] = char(on ? (uint8_t(target[j / 8]) | mask) : (uint8_t(target[j / 8]) & ~mask));
    }
  } else {
    sLONG header = array->type == VT_ARRAY_STRING ? kStringArrayHeader : 0;
    sLONG width = array->type == VT_ARRAY_STRING ? GetStringArrayStride(array) : ArrayElementWidth(array->type);
    for (sLONG j = 1; j <= count; ++j) {
      std::memcpy(target + header + sLONG8(j) * width, source + header + sLONG8(permutation[j]) * width,
                  size_t(width));
    }
  }
  DisposeHandleChecked(copy);
}

namespace {

struct SortCells {
  ValueCell* cells[2];
  size_t count;
};

bool RefetchCells(MultiArraySortRequest* request, void* data) {
  auto* cells = static_cast<SortCells*>(data);
  for (size_t i = 0; i < cells->count; ++i) {
    if (!IsArrayValueType(cells->cells[i]->type)) return false;
    CopyValueCellRaw(cells->cells[i], AsCell(request->arrays[i]));
  }
  return true;
}

void SortCellsBy(SortCells cells, bool ascending, const nexa::VCollator* collator) {
  MultiArraySortRequest request;
  request.collator = collator;
  for (size_t i = 0; i < cells.count; ++i) AddSortArray(&request, cells.cells[i]);
  request.keys.push_back(SortKey{0, uint8_t(ascending ? 1 : 0)});
  request.refetch = RefetchCells;
  request.refetchData = &cells;
  SortMultipleArrays(&request);
}

}  // namespace

void SortArray(ValueCell* array, bool ascending, const nexa::VCollator* collator) {
  if (!IsArrayValueType(array->type)) return;
  SortCellsBy(SortCells{{array, nullptr}, 1}, ascending, collator);
}

void SortArrayWithCompanion(ValueCell* array, ValueCell* other, bool ascending, const nexa::VCollator* collator) {
  if (!IsArrayValueType(array->type) || !IsArrayValueType(other->type)) return;
  SortCellsBy(SortCells{{array, other}, 2}, ascending, collator);
}
