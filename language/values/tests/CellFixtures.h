#pragma once
// Cells of every kind with their serialised bytes, written by hand from the byte layout.
#include <functional>
#include <vector>

#include "CellTestSupport.h"

struct CellFixture {
  const char* name;
  std::function<ValueCell()> make;
  uint8_t swap;
  Bytes bytes;
};

std::vector<CellFixture> CellFixtures();
// A table/field pointer (written differently on streams).
ValueCell FieldPointerCell(nexa::sWORD table, nexa::sWORD field);
// A pointer cell holding a copy of the reference (none for null).
struct VariableReference;
ValueCell PointerCell(const VariableReference* reference);
Bytes Cat(std::initializer_list<Bytes> parts);
