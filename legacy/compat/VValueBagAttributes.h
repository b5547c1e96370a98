#pragma once
// Attributes of value bags declared once with a name and a default: reading an absent attribute
// gives the default, and writing the default removes the attribute, so that bags hold only what
// differs from the defaults.
#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
}

struct VShortAttribute {
  VShortAttribute(const char* name, nexa::sWORD defaultValue) : fName(name), fDefault(defaultValue) {}
  nexa::VString fName;
  nexa::sWORD fDefault;
};

struct VLongAttribute {
  VLongAttribute(const char* name, nexa::sLONG defaultValue) : fName(name), fDefault(defaultValue) {}
  nexa::VString fName;
  nexa::sLONG fDefault;
};

struct VStringAttribute {
  VStringAttribute(const char* name, const char* defaultValue) : fName(name), fDefault(defaultValue) {}
  nexa::VString fName;
  nexa::VString fDefault;
};

// Integers are stored as 32-bit longs; a 16-bit read cuts the stored value to 16 bits.
nexa::sWORD GetShortAttributeOrDefault(const VShortAttribute& attribute, const nexa::VValueBag* bag);
void SetShortAttribute(const VShortAttribute& attribute, nexa::VValueBag* bag, nexa::sWORD value);
nexa::sLONG GetLongAttributeOrDefault(const VLongAttribute& attribute, const nexa::VValueBag* bag);
void SetLongAttribute(const VLongAttribute& attribute, nexa::VValueBag* bag, nexa::sLONG value);
void GetStringAttributeOrDefault(const VStringAttribute& attribute, nexa::VString& out, const nexa::VValueBag* bag);
void SetStringAttribute(const VStringAttribute& attribute, nexa::VValueBag* bag, const nexa::VString& value);
