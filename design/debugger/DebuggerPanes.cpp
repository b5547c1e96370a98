#include "design/debugger/DebuggerPanes.h"

#include "lists/view/VFormObject_listView.h"
#include "ui/dialogs/VQzDialog.h"

VFormObject_listView* FindListPane(VQzDialog* dialog, const char* name) {
  return dialog ? dynamic_cast<VFormObject_listView*>(dialog->FindObject(nexa::VString(name))) : nullptr;
}

void AttachListPane(VQzDialog* dialog, const char* name, IListViewDelegate* owner, uint8_t options,
                    const nexa::VString& firstTitle, const nexa::VString& secondTitle) {
  VFormObject_listView* list = FindListPane(dialog, name);
  if (!list) return;
  // Made again with the owner's tree: the options count only before the tree exists.
  list->Detach(0);
  list->SetDelegate(owner);
  list->SetTreeOptions(options);
  list->SetTitles(firstTitle, secondTitle);
  list->Attach(0);
}

void DetachListPanes(VQzDialog* dialog, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (VFormObject_listView* list = FindListPane(dialog, name)) {
      list->Detach(0);
      list->SetDelegate(nullptr);
    }
}
