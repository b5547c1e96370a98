#pragma once
// Keys of the property bags the application keeps beside tables, fields and relations: an
// attribute name and the value it has when the attribute is missing.
#include "platform/fundus/Kernel.h"

struct VBooleanSettingKey {
  const char* name;
  bool defaultValue;
};

struct VLongSettingKey {
  const char* name;
  nexa::sLONG defaultValue;
};

struct VStringSettingKey {
  const char* name;
  const char* defaultValue;
};
