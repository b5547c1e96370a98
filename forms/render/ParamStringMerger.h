#pragma once
// Two parameter strings (fields separated by ";") merged field by field: each field of the
// override that is not empty wins over the base's. An empty override gives an empty result.
#include "platform/fundus/VString.h"

class ParamStringMerger {
 public:
  // The texts are legacy strings: at most 255 characters each, the result cut there too.
  ParamStringMerger(const nexa::VString& base, const nexa::VString& override, nexa::VString& outResult);

  static constexpr nexa::sLONG kMaxLength = 255;
  static constexpr nexa::sLONG kMaxFields = 50;
};
