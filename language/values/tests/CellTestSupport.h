#pragma once
// Builders and checks shared by the value tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"

using Bytes = std::vector<uint8_t>;

// A cell that owns nothing.
ValueCell UndefinedCell();
ValueCell LongCell(nexa::sLONG v);
ValueCell RealCell(double v);
ValueCell BoolCell(bool v);
ValueCell StringCell(const std::string& bytes);                 // type 0
ValueCell FixedStringCell(nexa::sLONG declared, const std::string& bytes);  // type 24
ValueCell LegacyTextCell(const std::string& bytes);             // type 2
ValueCell UniTextCell(const std::u16string& text);              // type 33
ValueCell DateCell(nexa::sWORD day, nexa::sWORD month, nexa::sWORD year);

// The text of a legacy or Unicode text cell (legacy bytes as they are).
std::string LegacyBytesOf(const ValueCell& cell);
std::u16string UniTextOf(const ValueCell& cell);

// An array of longints (or any numeric kind) with elements 1..n from the values.
ValueCell NumberArray(uint8_t type, const std::vector<double>& values);
std::vector<double> NumbersOf(const ValueCell& array);  // elements 1..count
ValueCell TextArray(uint8_t type, const std::vector<std::string>& texts, nexa::sLONG width = 0);
std::vector<std::string> TextsOf(const ValueCell& array);  // elements 1..count, legacy bytes

// Compares kind and value, blocks by content.
void ExpectCellsEqual(const ValueCell& a, const ValueCell& b, const std::string& where = "");
