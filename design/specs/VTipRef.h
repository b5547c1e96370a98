#pragma once
// A reference to the help tip of a form object: an entry of the database's tip list by number,
// or a literal text (number -1) with two further references (a localized string list and index).
#include "platform/fundus/VString.h"

struct VTipRef {
  nexa::sWORD id = 0;
  nexa::VString text;
  nexa::sLONG firstReference = 0;
  nexa::sLONG secondReference = 0;

  // No text and its three numbers 0: the shared empty tip.
  bool IsEmpty() const { return text.IsEmpty() && id == 0 && firstReference == 0 && secondReference == 0; }
  bool operator==(const VTipRef& o) const {
    return id == o.id && text == o.text && firstReference == o.firstReference && secondReference == o.secondReference;
  }
};
