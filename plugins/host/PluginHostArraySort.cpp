#include "plugins/host/PluginHostArraySort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArraySort.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"

namespace {

constexpr uint8_t kSortAscending = 5, kSortDescending = 3;
constexpr int16_t kSortRefused = -1;

// One array taken out of its variable, to be written back sorted.
struct ContextSortedArray {
  explicit ContextSortedArray(VDataSource* from) : source(from) {
    cell.type = VT_UNDEFINED;
    original.type = VT_UNDEFINED;
  }
  ~ContextSortedArray() {
    ClearValueCell(&cell);
    ClearValueCell(&original);
    if (source) source->Release();
  }
  ContextSortedArray(const ContextSortedArray&) = delete;
  ContextSortedArray& operator=(const ContextSortedArray&) = delete;
  VDataSource* source;
  ValueCell cell;
  ValueCell original;  // as it was, to put back if a later array cannot be written
};

}  // namespace

int16_t SortContextArrays(VDBLanguageContext* context, const QzHostCallBlock& b) {
  if (!context || b.itemCount < 0 || b.itemCount > kArraySortMaxEntries) return kSortRefused;
  std::vector<std::unique_ptr<ContextSortedArray>> arrays;
  std::vector<SortKey> keys;
  for (int32_t i = 0; i < b.itemCount; ++i) {
    const uint8_t* entry = b.variableArea + i * kArraySortEntrySize;
    int16_t kind = 0;
    std::memcpy(&kind, entry + 2, sizeof kind);
    // An entry that would receive the order in a handle names memory by address: not taken.
    if (kind == -1) return kSortRefused;
    nexa::VString name;
    MacStringToVString(entry + 9, std::min<nexa::sLONG>(entry[8], 31), name);
    auto sorted = std::make_unique<ContextSortedArray>(new VDataSource_variable(context, kScopeProcess, name, 0));
    ValueCell value{};
    value.type = VT_UNDEFINED;
    if (name.IsEmpty() || sorted->source->GetValue(&value) != kValueOK || !IsArrayValueType(value.type) ||
        value.type == VT_ARRAY_2D || !CopyValueCell(&value, &sorted->cell))
      return kArraySortNotAnArray;
    const uint8_t order = entry[6];
    if (order == kSortAscending || order == kSortDescending)
      keys.push_back(SortKey{nexa::sLONG(arrays.size()), uint8_t(order == kSortAscending ? 1 : 0)});
    arrays.push_back(std::move(sorted));
  }
  if (keys.empty()) return 0;
  const nexa::sLONG elements = GetArrayValueCount(&arrays.front()->cell);
  for (const auto& sorted : arrays)
    if (GetArrayValueCount(&sorted->cell) != elements) return kSortRefused;
  if (elements == 0) return 0;
  MultiArraySortRequest request;
  for (const auto& sorted : arrays) AddSortArray(&request, &sorted->cell);
  request.keys = keys;
  for (const auto& sorted : arrays)
    if (!CopyValueCell(&sorted->cell, &sorted->original)) return kSortRefused;
  if (const nexa::sWORD code = SortMultipleArrays(&request); code != 0) return code;
  // All or nothing: an array that cannot be written puts back those written before it.
  for (size_t i = 0; i < arrays.size(); ++i) {
    const nexa::sWORD written = arrays[i]->source->SetValue(&arrays[i]->cell, kSetValueNewStampTake);
    arrays[i]->cell.type = VT_UNDEFINED;
    if (written == 0) continue;
    for (size_t j = 0; j < i; ++j) {
      arrays[j]->source->SetValue(&arrays[j]->original, kSetValueNewStampTake);
      arrays[j]->original.type = VT_UNDEFINED;
    }
    return written;
  }
  return 0;
}
