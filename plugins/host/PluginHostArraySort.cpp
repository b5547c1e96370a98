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
  explicit ContextSortedArray(VDataSource* from) : source(from) { cell.type = VT_UNDEFINED; }
  ~ContextSortedArray() {
    ClearValueCell(&cell);
    if (source) source->Release();
  }
  ContextSortedArray(const ContextSortedArray&) = delete;
  ContextSortedArray& operator=(const ContextSortedArray&) = delete;
  VDataSource* source;
  ValueCell cell;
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
  if (const nexa::sWORD code = SortMultipleArrays(&request); code != 0) return code;
  for (const auto& sorted : arrays) {
    const nexa::sWORD written = sorted->source->SetValue(&sorted->cell, kSetValueNewStampTake);
    sorted->cell.type = VT_UNDEFINED;
    if (written != 0) return written;
  }
  return 0;
}
