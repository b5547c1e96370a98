// A table's stored form list ('TFQZ'), as a structure brings it: the first byte chooses whether
// it comes in the other byte order or in the previous format (whose two versions are the next
// two bytes). A list that reads is looked through entry by entry and changed as the designer
// does; after each change it must read again as a list.
#include <vector>

#include "forms/records/VFormList.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"

namespace {

void FormListMustRead(const VFormList& list) {
  VFormList* again = VFormList::FromBlock(list.GetBlock());
  if (!again || again->CountForms() != list.CountForms()) __builtin_trap();
  delete again;
}

}  // namespace

QZ_FUZZ_TARGET(form_list) {
  using namespace nexa;
  if (size < 3 || size > 1 << 20) return 0;
  const uBYTE how = data[0];
  std::vector<uBYTE> block(data + 3, data + size);
  if (how & 1) SwapFormListResource(block, true);
  if ((how & 2) && !ConvertLegacyFormList(block, data[1], data[2])) return 0;
  VFormList* list = VFormList::FromBlock(block);
  if (!list) return 0;
  const sLONG count = list->CountForms();
  for (VFormListIterator it(list); it.GetCurrent(); it.Next()) {
    VFormInfo* info = it.GetCurrent();
    VString name;
    info->GetFullName(name);
    sWORD geometry[23];
    info->GetGeometryBlock(geometry);
    info->GetFormKind();
    info->GetHelpReference();
    if (list->FindFormByName(info->GetName()) == 0) __builtin_trap();
    if (list->FindFormByKey(info->GetFormKey()) == 0) __builtin_trap();
  }
  list->GetFirstSelectedValue();
  list->GetSecondSelectedValue();
  const VString unique = list->MakeUniqueName(VString("Form"));
  if (!list->AddForm(-7, unique, 12) || list->CountForms() != count + 1 || list->FindFormByKey(-7) == 0) __builtin_trap();
  FormListMustRead(*list);
  if (VFormInfo* info = list->NewFormInfoByIndex(1)) {
    info->RepairDescriptor();
    info->Release();
  }
  const sLONG input = list->GetKeyAtIndex(1);
  list->SetSelectedForms(&input, &input);
  list->UpdateHiddenFlags();
  list->RenameAtIndex(1, VString("(hidden)"));
  FormListMustRead(*list);
  if (!list->RemoveForm(-7) || list->CountForms() != count) __builtin_trap();
  FormListMustRead(*list);
  if (count > 0) {
    list->RemoveForm(list->GetKeyAtIndex(count));
    FormListMustRead(*list);
  }
  std::vector<uBYTE> swapped = list->GetBlock();
  SwapFormListResource(swapped, false);
  SwapFormListResource(swapped, true);
  if (swapped != list->GetBlock()) __builtin_trap();
  delete list;
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
