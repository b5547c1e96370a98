#include "design/common/BagAccessors.h"

#include <new>

#include "lists/VTree.h"
#include "platform/fundus/VLong.h"

using namespace nexa;

void SetLongInBag(VValueBag* bag, const VString& name, sLONG value) {
  if (bag) bag->SetAttribute(name, VLong(value));
}

namespace {

void BASetHolderLong(VRefPtr<VValueBag>& holder, const char* name, sLONG value) {
  if (!holder) holder = VRefPtr<VValueBag>::Adopt(new (std::nothrow) VValueBag);
  SetLongInBag(holder.Get(), VString(name), value);
}

void BASetItemLong(VTreeCustomData* item, const char* name, sLONG value) {
  if (item) SetLongInBag(item->GetOrMakeProperties(), VString(name), value);
}

}  // namespace

void SetBagLongX(VRefPtr<VValueBag>& holder, sLONG value) { BASetHolderLong(holder, "X", value); }
void SetItemPropertyX(VTreeCustomData* item, sLONG value) { BASetItemLong(item, "X", value); }
void SetBagLongXl(VRefPtr<VValueBag>& holder, sLONG value) { BASetHolderLong(holder, "Xl", value); }
void SetItemPropertyXl(VTreeCustomData* item, sLONG value) { BASetItemLong(item, "Xl", value); }

bool GetBagAttribute(const VValueBag* bag, const VString& name, VValueSingle& out) {
  if (bag && bag->GetAttribute(name, out)) return true;
  out.Clear();
  return false;
}
