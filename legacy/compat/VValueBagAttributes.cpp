#include "legacy/compat/VValueBagAttributes.h"

#include "platform/fundus/VLong.h"
#include "platform/fundus/VValueBag.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

sLONG ReadLong(const nexa::VString& name, const nexa::VValueBag* bag, sLONG fallback) {
  const nexa::VValueSingle* value = bag ? bag->GetAttribute(name) : nullptr;
  return value ? value->GetLong() : fallback;
}

void WriteLong(const nexa::VString& name, nexa::VValueBag* bag, sLONG value, sLONG fallback) {
  if (!bag) return;
  if (value == fallback) bag->RemoveAttribute(name);
  else bag->SetAttribute(name, nexa::VLong(value));
}

}  // namespace

sWORD GetShortAttributeOrDefault(const VShortAttribute& attribute, const nexa::VValueBag* bag) {
  return sWORD(ReadLong(attribute.fName, bag, attribute.fDefault));
}

void SetShortAttribute(const VShortAttribute& attribute, nexa::VValueBag* bag, sWORD value) {
  WriteLong(attribute.fName, bag, value, attribute.fDefault);
}

sLONG GetLongAttributeOrDefault(const VLongAttribute& attribute, const nexa::VValueBag* bag) {
  return ReadLong(attribute.fName, bag, attribute.fDefault);
}

void SetLongAttribute(const VLongAttribute& attribute, nexa::VValueBag* bag, sLONG value) {
  WriteLong(attribute.fName, bag, value, attribute.fDefault);
}

void GetStringAttributeOrDefault(const VStringAttribute& attribute, nexa::VString& out, const nexa::VValueBag* bag) {
  const nexa::VValueSingle* value = bag ? bag->GetAttribute(attribute.fName) : nullptr;
  if (value) value->GetString(out);
  else out = attribute.fDefault;
}

void SetStringAttribute(const VStringAttribute& attribute, nexa::VValueBag* bag, const nexa::VString& value) {
  if (!bag) return;
  if (value.EqualToStringRaw(attribute.fDefault)) bag->RemoveAttribute(attribute.fName);
  else bag->SetAttribute(attribute.fName, value);
}
