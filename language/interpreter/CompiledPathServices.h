#pragma once
// Paths of compiled code: a value reached from a variable through array elements and pointers.
// A path is an array of cell pointers: the value cell to move (the source when writing, the
// target when reading), the start (a variable's cell), then the steps, ended by null. A step is
// an index cell, or kDereferenceStep to follow the pointer reached so far.
#include <cstdint>

#include "language/values/ValueCell.h"

struct CompiledProcessFrame;

inline ValueCell* const kDereferenceStep = reinterpret_cast<ValueCell*>(~uintptr_t(0));

// kPathLanguageErrors, added to the direction: this runtime's own code asks for the errors an
// interpreted line raises for the same faults (52 an index on what is no array, 53 an index
// outside the array, 54 a value of another kind, 56 an empty pointer), which an error method sees
// at the running method and line; without it the path raises its runtime errors.
enum ECompiledPathDirection : nexa::sLONG { kPathRead = 0, kPathWrite = 1, kPathLanguageErrors = 1 << 9 };

// [25] reads or writes the value at the end of the path: 0, or 1 when an error stopped it
// (an index outside the array, an empty pointer, a step on a value that is neither an array nor
// a pointer, a value of another kind). Range checking decides, either way, whether an index
// outside the array and an empty pointer raise anything.
nexa::sLONG CompiledPathAccess(CompiledProcessFrame* frame, nexa::sLONG direction, ValueCell** path);
// [28] the designation of what the path reaches into the value cell (type 9, marker 1, the
// 42-byte reference in its payload), or a field reference (type 3, marker 1). 0 or 1. `how` is 0,
// or kPathLanguageErrors for the interpreter's errors.
nexa::sLONG CompiledPointerPath(CompiledProcessFrame* frame, nexa::sLONG how, ValueCell** path);
