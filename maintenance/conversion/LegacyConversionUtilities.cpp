#include "maintenance/conversion/LegacyConversionUtilities.h"

nexa::sLONG ConvertLegacyFieldType(nexa::uBYTE legacyType) {
  switch (legacyType) {
    case 0: case 2: return 10;  // alpha and text
    case 1: return 6;           // real
    case 3: return 12;          // picture
    case 4: return 8;           // date
    case 6: return 1;           // boolean
    case 7: return 15;          // subtable
    case 8: return 3;           // integer
    case 11: return 9;          // time
    case 25: return 5;          // 64-bit integer
    case 30: return 18;         // BLOB
    case 33: return 14;         // text
    case 35: return 7;          // float
    default: return 4;          // long integer
  }
}
