#pragma once
// Codes shared by the engine's callers: field kinds (the "type" of a field in a structure
// definition), query operators and conjunctions, aggregate codes, result kinds.
#include "platform/fundus/Kernel.h"

namespace nexa {

enum DBQzFieldKind : sWORD {
  DB_NONE = 0,
  DB_BOOLEAN = 1,
  DB_BYTE = 2,
  DB_WORD = 3,          // 16-bit integer
  DB_LONG = 4,          // 32-bit integer
  DB_LONG8 = 5,         // 64-bit integer
  DB_REAL = 6,
  DB_FLOAT = 7,         // decimal real
  DB_TIME = 8,          // date (and time of day)
  DB_DURATION = 9,      // time of day, as a duration in milliseconds
  DB_STRING = 10,       // alpha, with a limiting length
  DB_PICTURE = 12,
  DB_UUID = 13,
  DB_TEXT = 14,
  DB_SUBTABLE = 15,     // the records of another table owned by this record
  DB_SUBTABLE_KEY = 16, // 32-bit link of a subtable record to its parent
  DB_BLOB = 18,
};

bool IsKnownFieldKind(sLONG kind);
bool IsStringKind(DBQzFieldKind kind);   // alpha or text
bool IsIntegerKind(DBQzFieldKind kind);  // boolean, byte, word, long, long8, subtable key
bool IsRealKind(DBQzFieldKind kind);
bool IsBytesKind(DBQzFieldKind kind);    // picture, BLOB, UUID

// Query operators of criteria lines.
enum DBQzOperator : sLONG {
  DB_EqualStrict = 1,     // '@' is an ordinary character
  DB_NotEqualStrict = 2,
  DB_Equal = 13,          // '@' in a string value stands for any run of characters
  DB_NotEqual = 14,
  DB_Greater = 15,
  DB_GreaterOrEqual = 16,
  DB_Lower = 17,
  DB_LowerOrEqual = 18,
  DB_ContainsKeyword = 19,  // a word of the text matches the value
};

enum DBQzConjunction : sLONG { DB_And = 1, DB_Or = 2, DB_Except = 3 };

enum DBQzAggregate : sLONG {
  DB_Sum = 1,
  DB_Average = 2,
  DB_Minimum = 3,
  DB_Maximum = 4,
  DB_Count = 5,
  DB_SumOfSquares = 6,
};

// Relation modes of an engine context, per relation and direction.
enum DBQzRelationMode : sLONG { DB_RelationAutomatic = 1, DB_RelationManual = 2, DB_RelationAsStructure = 3 };

// Kinds of query results: what a query hands back.
enum DBQzResultKind : sLONG {
  DB_ResultSelection = 1,
  DB_ResultSet = 2,
  DB_ResultSelectionAndSet = 3,
  DB_ResultCount = 4,
  DB_ResultCountAndSet = 6,
};

}  // namespace nexa
