#pragma once
// Arrays of a language context sorted together, as the host's array-sort services ask (518 in
// the calling method's process, 553 in a dialog's): the entry count in the block's itemCount, and
// from variableArea 50-byte entries: the kind at +2, the element at +4, the order code at +6 (5
// ascending, 3 descending, 0 moved along), the array's name at +8 (counted, Mac character set, at
// most 31 characters taken). The keys are the entries with an order, in entry order.
#include "plugins/sdk/QzPluginInterface.h"

class VDBLanguageContext;

constexpr int16_t kArraySortNotAnArray = 52;
constexpr int32_t kArraySortEntrySize = 50;
constexpr int32_t kArraySortMaxEntries = QZ_HOST_VARIABLE_AREA_SIZE / kArraySortEntrySize;

// The error word: 0 when sorted (or nothing to sort by), 52 when a name holds no array, -1 for a
// block the service cannot read (no context, a bad count, an entry that carries a handle, arrays
// of different sizes), or the sorter's memory error. Nothing moves unless every entry is sound.
int16_t SortContextArrays(VDBLanguageContext* context, const QzHostCallBlock& block);
