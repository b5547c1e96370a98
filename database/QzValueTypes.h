#pragma once
// The language's value type codes, as the structure reports field types to the language, to
// plug-ins and to value cells.
#include "platform/fundus/Kernel.h"

enum QzValueType : nexa::uBYTE {
  kQzType_Alpha = 0,
  kQzType_Real = 1,
  kQzType_Text = 2,
  kQzType_Picture = 3,
  kQzType_Date = 4,
  kQzType_Undefined = 5,
  kQzType_Boolean = 6,
  kQzType_Subtable = 7,
  kQzType_Integer = 8,
  kQzType_Longint = 9,
  kQzType_PictureCell = 10,
  kQzType_Time = 11,
  kQzType_Integer64 = 25,
  kQzType_Blob = 30,
  kQzType_UnicodeText = 33,
  kQzType_Float = 35,
};
