#include "design/common/BagAccessors.h"

#include "lists/VTree.h"
#include "platform/fundus/VLong.h"

using namespace nexa;

void SetLongInBag(VValueBag* bag, const VString& name, sLONG value) {
  if (bag) bag->SetAttribute(name, VLong(value));
}

void SetBagLongX(VRefPtr<VValueBag>& holder, sLONG value) {
  if (!holder) holder = VRefPtr<VValueBag>::Adopt(new VValueBag);
  SetLongInBag(holder.Get(), VString("X"), value);
}

void SetItemPropertyX(VTreeCustomData* item, sLONG value) {
  if (item) SetLongInBag(item->GetOrMakeProperties(), VString("X"), value);
}

bool GetBagAttribute(const VValueBag* bag, const VString& name, VValueSingle& out) {
  if (bag && bag->GetAttribute(name, out)) return true;
  out.Clear();
  return false;
}
