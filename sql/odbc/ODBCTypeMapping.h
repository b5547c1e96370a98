#pragma once
// How language values and ODBC values meet: the types chosen for each other, a value cell put
// into a column or parameter block, and a column block's row read back into a value cell.
#include "language/values/ValueCell.h"

class VODBCDatablock;
class VODBCColumn;

uint8_t SQLTypeToLanguageType(nexa::sWORD sqlType, bool picture);
nexa::sWORD LanguageTypeToSQLType(bool wide, uint8_t languageType);
nexa::sWORD LanguageTypeToCType(bool wide, uint8_t languageType);
// The column size to bind with when the caller gives none.
nexa::sLONG ColumnSizeFor(nexa::sWORD sqlType, uint8_t languageType);

// 0; 1 when the block refuses the value; 9915 for a picture cell without picture.
nexa::sLONG SetBlockFromValueCell(VODBCDatablock* block, const ValueCell* cell, nexa::sWORD row);
// The empty date is no date: a data source is given NULL for it.
bool IsEmptyDateCell(const ValueCell& cell);
// Row 1 of the block into the cell, by the cell's type; true only when memory ran out.
bool ReadBlockIntoValueCell(VODBCDatablock* block, ValueCell* cell);
// The zero-terminated text and the length-prefixed string hold the same bytes.
bool EqualCTextToPascalString(const char* text, const uint8_t* pstring);
