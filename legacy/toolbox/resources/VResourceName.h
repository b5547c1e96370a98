#pragma once
// A resource's name as the files' overloads take it: a C string in the set given, or a
// length-prefixed string; null reads as empty.
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VResourceName : public VStr<255> {
 public:
  VResourceName(const char* name, sLONG charSet) { SetCString(name ? name : "", charSet); }
  VResourceName(const uBYTE* pname, sLONG charSet) {
    if (pname) FromPString(pname, charSet);
  }
};

}  // namespace oldbox
