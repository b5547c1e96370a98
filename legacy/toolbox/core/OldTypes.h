#pragma once
// Scalar types and codes shared by every class of the legacy class library.
#include <cstdint>

#include "platform/fundus/Kernel.h"

namespace oldbox {

using nexa::sBYTE;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::uLONG;
using nexa::uLONG8;
using nexa::UniChar;
using nexa::uWORD;

// A relocatable block of the compatibility layer: the address of its master pointer.
using VHandle = char**;

constexpr uLONG MakeFourCharCode(char a, char b, char c, char d) {
  return (uLONG(uBYTE(a)) << 24) | (uLONG(uBYTE(b)) << 16) | (uLONG(uBYTE(c)) << 8) | uLONG(uBYTE(d));
}

// The tag with which a value writes its kind before its datum.
constexpr uLONG kTagValue = MakeFourCharCode('V', 'V', 'A', 'L');

// Answer of the stream and loader operations a class does not support.
constexpr sLONG kNotSupported = -2;
// Answer of a comparison between values that cannot be compared.
constexpr sLONG kNotComparable = -1000;

enum EValueKind : sLONG {
  kValueEmpty = 0,
  kValueBoolean = 1,
  kValueWord = 2,
  kValueLong = 3,
  kValueBigLong = 4,
  kValueReal = 5,
  kValueTime = 6,
  kValueDate = 7,
  kValueString = 8,
  kValueBlob = 9,
  kValuePicture = 10,
  kValueMoney = 11,
  kValueLong8 = 12,
  kValuePointer = 13,
  kValueFirstArray = 100,
  kValuePictureContainer = 110,
};

// Day, month, year in this memory order; all zero is the empty date.
struct VDateRecord {
  sWORD fDay = 0;
  sWORD fMonth = 0;
  sWORD fYear = 0;
};

}  // namespace oldbox
