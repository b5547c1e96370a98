#include "platform/storex/DBQzTypes.h"

namespace nexa {

bool IsKnownFieldKind(sLONG kind) {
  switch (kind) {
    case DB_BOOLEAN: case DB_BYTE: case DB_WORD: case DB_LONG: case DB_LONG8: case DB_REAL:
    case DB_FLOAT: case DB_TIME: case DB_DURATION: case DB_STRING: case DB_PICTURE: case DB_UUID:
    case DB_TEXT: case DB_SUBTABLE: case DB_SUBTABLE_KEY: case DB_BLOB:
      return true;
    default:
      return false;
  }
}

bool IsStringKind(DBQzFieldKind kind) { return kind == DB_STRING || kind == DB_TEXT; }

bool IsIntegerKind(DBQzFieldKind kind) {
  switch (kind) {
    case DB_BOOLEAN: case DB_BYTE: case DB_WORD: case DB_LONG: case DB_LONG8: case DB_SUBTABLE_KEY:
      return true;
    default:
      return false;
  }
}

bool IsRealKind(DBQzFieldKind kind) { return kind == DB_REAL || kind == DB_FLOAT; }

bool IsBytesKind(DBQzFieldKind kind) { return kind == DB_PICTURE || kind == DB_BLOB || kind == DB_UUID; }

}  // namespace nexa
