#include "language/interpreter/CompiledVariableCache.h"

#include "language/interpreter/IInterpreterContext.h"
#include "language/values/VQzVariables.h"
#include "language/values/VariableReference.h"

namespace {

// Entries by the name's address; two names of one slot take it in turns, which only costs a
// lookup.
constexpr unsigned kEntryBits = 7;

size_t SlotOf(const uint8_t* name) {
  return size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits));
}

// The name's bytes against those kept, without a call: names are short, and this runs at every
// access.
bool SameName(const uint8_t* kept, const uint8_t* name, uint8_t length) {
  if (kept[0] != length) return false;
  for (uint8_t i = 1; i <= length; ++i)
    if (kept[i] != name[i]) return false;
  return true;
}

}  // namespace

struct CompiledVariableCache::Entry {
  const uint8_t* key = nullptr;
  IInterpreterContext* view = nullptr;
  uint8_t scope = 0;
  uint8_t name[32] = {};  // as the table keeps it, cut to its first 31 characters
  BoundCommandVariable found;
};

CompiledVariableCache::CompiledVariableCache() = default;
CompiledVariableCache::~CompiledVariableCache() = default;

BoundCommandVariable CompiledVariableCache::Find(IInterpreterContext* view, uint8_t scope, const uint8_t* name) {
  if (!view || !name || name[0] == 0) return {};
  if (!fEntries) fEntries = std::make_unique<Entry[]>(size_t(1) << kEntryBits);
  Entry& entry = fEntries[SlotOf(name)];
  const uint8_t length = name[0] < kMaxVariableNameLength ? name[0] : uint8_t(kMaxVariableNameLength);
  // The view first: the table's counter is read only for the view that found it.
  if (entry.key == name && entry.view == view && entry.scope == scope && SameName(entry.name, name, length) &&
      entry.found.Holds())
    return entry.found;
  VQzVariables* table = view->GetVariableTable(scope, name);
  Handle record = table ? table->FindVariableHandle(view->GetVariableCollator(), name) : nullptr;
  if (!record) return {};
  entry.key = name;
  entry.view = view;
  entry.scope = scope;
  CutVariableName(name, entry.name);
  entry.found = BoundCommandVariable{table, record, table->GetGeneration(), table->GenerationCounter()};
  return entry.found;
}
