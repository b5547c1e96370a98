#include "lists/PropertyBagUtilities.h"

#include "lists/VTree.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

bool GetLongFromBag(const VValueBag& bag, const VString& key, sLONG& out) {
  const VValueSingle* value = bag.GetAttribute(key);
  out = value ? value->GetLong() : 0;
  return value != nullptr;
}

void SetLongInBag(VValueBag& bag, const VString& key, sLONG value) { bag.SetLong(key, value); }

bool GetLongProperty(const VTreeCustomData& holder, const VString& name, sLONG& out) {
  out = 0;
  const VValueBag* bag = holder.GetProperties();
  return bag && GetLongFromBag(*bag, name, out);
}

void SetLongProperty(VTreeCustomData& holder, const VString& name, sLONG value) {
  SetLongInBag(*holder.GetOrMakeProperties(), name, value);
}

void RemoveProperty(VTreeCustomData& holder, const VString& name) {
  if (VValueBag* bag = holder.GetProperties()) bag->RemoveAttribute(name);
}

const VString& DistantChildrenIDKey() {
  static const VString key("DistantChildrenID");
  return key;
}

sLONG GetDistantChildrenID(const VTreeCustomData& holder) {
  sLONG id = 0;
  GetLongProperty(holder, DistantChildrenIDKey(), id);
  return id;
}

void SetDistantChildrenID(VTreeCustomData& holder, sLONG id) { SetLongProperty(holder, DistantChildrenIDKey(), id); }
