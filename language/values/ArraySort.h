#pragma once
// Sorting of one array, an array with a companion, or parallel arrays by several keys. The
// sorter orders a permutation of the element numbers with a stable merge sort, then moves every
// array's elements once. Long sorts yield to the other processes; the keys are compared on a
// private snapshot taken first, and the arrays are fetched again after the sort when it has
// yielded, so another process changing an array meanwhile cannot make the sorter read or write
// storage that has gone.
#include <vector>

#include "language/values/ValueCell.h"

namespace nexa {
class VCollator;
}

struct SortKey {
  nexa::sLONG arrayIndex;  // position of the key's array in the request
  uint8_t ascending;       // non-zero ascending
};

struct MultiArraySortRequest;
// Refreshes the request's raw copies of the arrays; false when they are gone (nothing is moved).
using SortRefetchProc = bool (*)(MultiArraySortRequest* request, void* data);

struct MultiArraySortRequest {
  const nexa::VCollator* collator = nullptr;  // order of Unicode text keys; null: the current one
  std::vector<ArrayRow> arrays;               // raw copies: they share the arrays' element blocks
  nexa::sLONG elementCount = 0;               // set by the sorter from the first key's array
  Handle permutation = nullptr;               // owned by the sorter while it runs
  std::vector<SortKey> keys;                  // in priority order
  // Without a refetch procedure the sorter never yields, since the raw copies could go stale.
  SortRefetchProc refetch = nullptr;
  void* refetchData = nullptr;
};

// Adds a raw copy of an array to the request; returns its position.
nexa::sLONG AddSortArray(MultiArraySortRequest* request, const ValueCell* array);
// The memory error (0 on success).
nexa::sWORD SortMultipleArrays(MultiArraySortRequest* request);
// The array alone; other kinds are ignored.
void SortArray(ValueCell* array, bool ascending, const nexa::VCollator* collator);
// Both arrays by the first; only when the other cell is an array too.
void SortArrayWithCompanion(ValueCell* array, ValueCell* other, bool ascending, const nexa::VCollator* collator);
// Reorders elements 1..elementCount of one array by the request's permutation; element zero
// never moves, and an array shorter than the sort is left alone.
void ApplyPermutation(ValueCell* array, const MultiArraySortRequest* request);

// Elements more than this far apart in one merge make the sorter yield.
constexpr nexa::sLONG kSortYieldSpan = 1000;
