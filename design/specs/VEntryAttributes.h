#pragma once
// The entry attributes of a data-entry object: choice, required and excluded lists, the two
// bounds, the default value and whether it can be entered. An object keeps none while every
// field holds its default.
#include "platform/fundus/VString.h"

// A bound: a kind (5 none, 1 number, 4 date, 11 time) and its value, a double for numbers and
// times (in seconds), three 16-bit values day, month, year for dates.
struct VEntryBound {
  nexa::uBYTE kind = 5;
  double number = 0;
  nexa::sWORD date[3] = {0, 0, 0};

  bool operator==(const VEntryBound& o) const {
    return kind == o.kind && (kind == 4 ? date[0] == o.date[0] && date[1] == o.date[1] && date[2] == o.date[2]
                                        : kind == 5 || number == o.number);
  }
};

struct VEntryAttributes {
  nexa::sWORD choiceListID = -1;
  nexa::uBYTE hasChoiceList = 0;
  nexa::uBYTE flag272 = 0;
  nexa::sWORD requiredListID = -1;
  nexa::uBYTE flag271 = 0;
  nexa::uBYTE flag7 = 0;
  nexa::sWORD excludedListID = -1;
  VEntryBound firstBound;
  VEntryBound secondBound;
  nexa::uBYTE enterable = 1;
  nexa::uBYTE byte35 = 0;
  nexa::uBYTE byte36 = 0;
  nexa::uBYTE flag462 = 0;
  nexa::sLONG defaultValueKind = 1;  // 3: the default value is a text
  nexa::VString defaultValueText;
  nexa::uBYTE option587 = 0;
  nexa::uBYTE option588 = 0;

  bool operator==(const VEntryAttributes&) const = default;
  bool IsDefault() const { return *this == VEntryAttributes{}; }
};
