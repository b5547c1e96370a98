#include "legacy/compat/OldValues.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

using namespace nexa;

namespace {

// The bytes to insert, copied to `copy` first when they lie in the array's own block: growing
// the block would free them, and inserting shifts them before they are read.
const uBYTE* VAStableSource(const std::vector<uBYTE>& data, const void* source, size_t size, std::vector<uBYTE>& copy) {
  const auto* bytes = static_cast<const uBYTE*>(source);
  const std::less<const uBYTE*> before;
  if (!data.empty() && !before(bytes, data.data()) && before(bytes, data.data() + data.size())) {
    copy.assign(bytes, bytes + size);
    return copy.data();
  }
  return bytes;
}

}  // namespace

VArray::VArray(sLONG elementSize, sLONG growStep, uLONG flags)
    : fElementSize(std::max<sLONG>(elementSize, 1)), fGrowStep(std::max<sLONG>(growStep, 1)), fFlags(flags) {}

VArray::~VArray() = default;

bool VArray::CopyFrom(const VArray& other) {
  if (other.fElementSize != fElementSize) return false;
  fData = other.fData;
  fSorted = false;
  return true;
}

sLONG VArray::Add(const void* element) {
  sLONG at = GetCount();
  if (fSorted) {
    // After the last element that does not come after it: equal elements keep their order.
    sLONG low = 0, high = at;
    while (low < high) {
      const sLONG mid = (low + high) / 2;
      if (Compare(fData.data() + size_t(mid) * fElementSize, element) <= 0)
        low = mid + 1;
      else
        high = mid;
    }
    at = low;
  }
  const bool sorted = fSorted;
  InsertAt(at, element);
  fSorted = sorted;
  return at;
}

void VArray::AppendElements(const void* elements, sLONG count) {
  if (count <= 0) return;
  const size_t size = size_t(count) * fElementSize;
  std::vector<uBYTE> copy;
  const uBYTE* bytes = VAStableSource(fData, elements, size, copy);
  Reserve(GetCount() + count);
  fData.insert(fData.end(), bytes, bytes + size);
  fSorted = false;
}

bool VArray::InsertAt(sLONG index, const void* element) {
  if (index < 0 || index > GetCount()) return false;
  std::vector<uBYTE> copy;
  const uBYTE* bytes = VAStableSource(fData, element, size_t(fElementSize), copy);
  Reserve(GetCount() + 1);
  fData.insert(fData.begin() + ptrdiff_t(index) * fElementSize, bytes, bytes + fElementSize);
  fSorted = false;
  return true;
}

bool VArray::GetAt(sLONG index, void* out) const {
  if (index < 0 || index >= GetCount()) return false;
  std::memcpy(out, fData.data() + size_t(index) * fElementSize, size_t(fElementSize));
  return true;
}

void VArray::DeleteAt(sLONG index) { DeleteRange(index, 1); }

void VArray::DeleteRange(sLONG index, sLONG count) {
  const sLONG n = GetCount();
  if (index < 0 || index >= n || count <= 0) return;
  count = std::min(count, n - index);
  fData.erase(fData.begin() + ptrdiff_t(index) * fElementSize, fData.begin() + ptrdiff_t(index + count) * fElementSize);
}

void VArray::DeleteLast() { DeleteRange(GetCount() - 1, 1); }

void VArray::Clear() {
  fData.clear();
  fSorted = false;
}

sLONG VArray::Find(const void* element) const {
  for (sLONG i = 0, n = GetCount(); i < n; ++i)
    if (Compare(fData.data() + size_t(i) * fElementSize, element) == 0) return i;
  return -1;
}

void VArray::Reserve(sLONG count) {
  const size_t wanted = size_t(std::max<sLONG>(count, 0)) * fElementSize;
  if (wanted <= fData.capacity()) return;
  // Whole grow steps, as the block grew.
  const size_t step = size_t(fGrowStep) * fElementSize;
  fData.reserve((wanted + step - 1) / step * step);
}

void VArray::Sort(bool ascending) {
  const sLONG n = GetCount();
  std::vector<sLONG> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  const uBYTE* base = fData.data();
  std::stable_sort(order.begin(), order.end(), [&](sLONG a, sLONG b) {
    const sLONG c = Compare(base + size_t(a) * fElementSize, base + size_t(b) * fElementSize);
    return ascending ? c < 0 : c > 0;
  });
  std::vector<uBYTE> sorted(fData.size());
  for (sLONG i = 0; i < n; ++i)
    std::memcpy(sorted.data() + size_t(i) * fElementSize, base + size_t(order[size_t(i)]) * fElementSize,
                size_t(fElementSize));
  fData.swap(sorted);
  fSorted = ascending;
}

sLONG VArray::Compare(const void* a, const void* b) const {
  const int c = std::memcmp(a, b, size_t(fElementSize));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool VArray::Append(const VArray& other) {
  if (other.fElementSize != fElementSize) return false;
  if (&other == this) {
    const std::vector<uBYTE> copy = fData;
    fData.insert(fData.end(), copy.begin(), copy.end());
  } else {
    fData.insert(fData.end(), other.fData.begin(), other.fData.end());
  }
  fSorted = false;
  return true;
}
