#pragma once
// Settings of a form object that methods change through the object property commands and that
// its definition record does not hold: kept with the object for its life, copied with it.
#include "platform/fundus/VString.h"

struct VFormObjectOptions {
  nexa::VString placeholder;            // shown in an empty entry area
  nexa::sLONG textAlignmentCode = -1;   // the language's code 0 to 6; -1 until a method sets one
  nexa::sLONG verticalAlignment = 0;    // 0 default, 8 top, 11 centre, 9 bottom
  nexa::sLONG horizontalScrollBar = 0;  // the object's own codes (booleans as 0 and 1)
  nexa::sLONG verticalScrollBar = 0;
  nexa::sLONG scrollPosition = -1;      // -1 none
  nexa::sLONG secondScrollPosition = -1;
  nexa::sLONG indicatorMode = 1;        // 1 plain, 2 indeterminate, 3 indeterminate and running
  nexa::uBYTE multiline = 0;            // 0 automatic, 1 yes, 2 no
  bool focusRingHidden = false;
  bool enableControl = false;           // enabled only while its variable's enabled flag is set
  bool editOption = false;
  bool auxiliaryFlag = false;
  bool formatOption = false;
  bool entryOptionOff = false;          // the entry option a method turned off
  bool spellcheck = false;
  bool toggled = false;
};
