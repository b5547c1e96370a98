#pragma once
// Reads one stored element of a fixed-width array kind by value (array blocks carry no
// alignment promise). The element must be stored: see ArrayLastStoredElement.
#include <cstring>

#include "language/values/ArrayCells.h"

template <class T>
T ReadArrayElement(const ValueCell* array, nexa::sLONG width, nexa::sLONG index) {
  T value;
  std::memcpy(&value, ArrayElementAddress(array, width, index), sizeof value);
  return value;
}
