#pragma once
// Exchange between value cells and the toolbox's value objects (nexa::VValue family).
// Results: 0, -2 kind not handled, -3 out of memory, -4 data not stored or read.
#include "language/values/ValueCell.h"

namespace nexa {
class VValue;
}

// A new toolbox value owned by the caller; -2 and no object for kinds without one.
nexa::sWORD ValueCellToVValue(const ValueCell* cell, nexa::VValue** out);
// Into an existing toolbox value of the matching kind; -2 when the kinds do not match.
nexa::sWORD ValueCellIntoVValue(const ValueCell* cell, nexa::VValue* value);
// Fills a cell that owns nothing from a toolbox value (a null value gives the kind's zero);
// kinds without a cell form give an undefined cell and -2.
nexa::sWORD VValueToValueCell(const nexa::VValue* value, ValueCell* cell);
