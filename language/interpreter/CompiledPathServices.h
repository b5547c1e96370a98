#pragma once
// Paths of compiled code: a value reached from a variable through array elements and pointers.
// A path is an array of cell pointers: the value cell to move (the source when writing, the
// target when reading), the start (a variable's cell), then the steps, ended by null. A step is
// an index cell, or kDereferenceStep to follow the pointer reached so far.
#include <cstdint>

#include "language/values/ValueCell.h"

struct CompiledProcessFrame;

inline ValueCell* const kDereferenceStep = reinterpret_cast<ValueCell*>(~uintptr_t(0));

enum ECompiledPathDirection : nexa::sLONG { kPathRead = 0, kPathWrite = 1 };

// [25] reads or writes the value at the end of the path: 0, or 1 when an error stopped it
// (an index outside the array, an empty pointer, a step on a value that is neither an array nor
// a pointer, a value of another kind).
nexa::sLONG CompiledPathAccess(CompiledProcessFrame* frame, nexa::sLONG direction, ValueCell** path);
// [28] the designation of what the path reaches into the value cell (type 9, marker 1, the
// 42-byte reference in its payload), or a field reference (type 3, marker 1). 0 or 1.
nexa::sLONG CompiledPointerPath(CompiledProcessFrame* frame, ValueCell** path);
