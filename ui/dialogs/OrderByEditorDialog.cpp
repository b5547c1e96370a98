#include "ui/dialogs/OrderByEditorDialog.h"

#include <memory>

#include "data/OrderByEditor.h"
#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "lists/VTree.h"
#include "platform/fenestra/VApplication.h"
#include "ui/dialogs/DialogEventWatcher.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

VString ObjectNameOf(VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  return name;
}

class VEditSortsDelegate : public IQzDialogDelegate {
 public:
  VEditSortsDelegate(VDBQzTableProxy* table, const VSortLines& lines) : fTable(table), fArray(table, lines) {}
  const VSortLines& GetLines() const { return fArray.GetLines(); }

  void DialogCreated(VQzDialog* dialog) override {
    fDialog = dialog;
    fFields = nexa::VRefPtr<VTree>::Adopt(new VTree);
    fSorted = nexa::VRefPtr<VTree>::Adopt(new VTree);
    for (sWORD field = fTable->GetFirstFieldNumber(); field > 0; field = fTable->GetNextFieldNumber(field)) {
      const sLONG kind = GetFieldValueType(fTable, field, nullptr, 0);
      if (kind == kQzType_Subtable || kind == kQzType_Picture || kind == kQzType_Blob) continue;
      VString name;
      GetFieldName(fTable, field, name);
      fFields->AppendItem(name, field);
    }
    dialog->SetLongVariable(VString("tFields"), fFields->GetListRef());
    dialog->SetLongVariable(VString("tSortedFields"), fSorted->GetListRef());
    FillSortedList();
  }
  void DialogOpened(VQzDialog* dialog) override {
    if (saisierec* controller = dialog->GetFormController(); controller && !fWatcher) {
      fWatcher = std::make_unique<DialogEventWatcher>(controller->dialogObserver);
      fWatcher->Install(controller);
    }
    if (fFields->GetItemCount() > 0) SelectDialogListItem(fFields.Get(), dialog->GetRecord(), fFields->GetItemAt(1));
    UpdateButtons();
  }
  void DialogClosing(VQzDialog* dialog) override {
    if (fWatcher) fWatcher->Remove(dialog->GetFormController());
  }
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent*) override {
    const VString name = ObjectNameOf(object);
    const sLONG code = fWatcher ? fWatcher->GetCode() : 0;
    if (name.EqualToString(VString("tSortedFields")) && code == kFormEventClick) {
      // The direction mark is the rightmost 16 units of a line.
      nexa::VPoint mouse;
      nexa::VEventMgr::GetMousePosition(mouse);
      dialog->GetWindow().GlobalToLocal(mouse);
      nexa::VRect bounds;
      object->GetWindowBounds(bounds);
      const sLONG line = SelectedPosition(fSorted.Get());
      if (line > 0 && ClickTogglesSortDirection(sLONG(mouse.GetX()), sLONG(bounds.GetRight()))) {
        fArray.ToggleDirection(line);
        FillSortedList();
        SelectDialogListItem(fSorted.Get(), dialog->GetRecord(), fSorted->GetItemAt(line));
      }
    } else if (name.EqualToString(VString("tFields")) && code == kFormEventDoubleClick) {
      AddSelectedSortField(0);
    }
    UpdateButtons();
  }
  void ObjectClicked(VQzDialog*, sLONG, const VString& name) override {
    if (name.EqualToString(VString("bOne"))) {
      AddSelectedSortField(0);
    } else if (name.EqualToString(VString("bRemoveOne"))) {
      fArray.RemoveLine(SelectedPosition(fSorted.Get()));
      FillSortedList();
    } else if (name.EqualToString(VString("bRemoveAll"))) {
      fArray.RemoveAllLines();
      FillSortedList();
    }
    UpdateButtons();
  }

 private:
  sLONG SelectedPosition(VTree* list) {
    nexa::VRefPtr<VTreeItem> selected = nexa::VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list, fDialog->GetRecord()));
    for (sLONG i = 1; selected && i <= list->GetItemCount(); ++i)
      if (list->GetItemAt(i) == selected.Get()) return i;
    return 0;
  }
  // Nothing when nothing is chosen or the field is a line already; position below 1: the end.
  void AddSelectedSortField(sLONG position) {
    const sLONG chosen = SelectedPosition(fFields.Get());
    if (chosen <= 0) return;
    if (fArray.AddFieldLine(fTable, sWORD(fFields->GetItemAt(chosen)->GetRef()), position)) FillSortedList();
  }
  void FillSortedList() {
    fSorted->RemoveAllItems(true, false, true, false, 1);
    const VSortLines& lines = fArray.GetLines();
    for (sLONG line = 1; line <= lines.CountLines(); ++line) {
      VDBQzTableProxy* table = nullptr;
      sWORD field = 0;
      const VTokenBlock* formula = nullptr;
      nexa::uBYTE direction = 1;
      lines.GetLine(line, &table, &field, &formula, &direction, nullptr);
      VString text;
      if (!formula && table && field > 0) {
        VString tableName, fieldName;
        GetTableName(table, tableName);
        GetFieldName(table, field, fieldName);
        text.AppendCString("[").AppendString(tableName).AppendCString("]").AppendString(fieldName);
      } else {
        text = VString("(formula)");
      }
      text.AppendCString(direction ? "  >" : "  <");
      fSorted->AppendItem(text, line);
    }
    fDialog->MarkVariablesChanged();
  }
  void UpdateButtons() {
    const bool one = SelectedPosition(fSorted.Get()) > 0;
    const bool any = fArray.GetLines().CountLines() > 0;
    fDialog->SetObjectEnabled(VString("bRemoveOne"), false, one);
    fDialog->SetObjectEnabled(VString("bRemoveAll"), false, any);
    fDialog->SetObjectEnabled(VString("bOK"), false, any);
  }

  VDBQzTableProxy* fTable;
  ATriArray fArray;
  VQzDialog* fDialog = nullptr;
  nexa::VRefPtr<VTree> fFields;
  nexa::VRefPtr<VTree> fSorted;
  std::unique_ptr<DialogEventWatcher> fWatcher;
};

}  // namespace

bool RunOrderByEditor(VDBQzTableProxy* table, VSortLines& lines, sLONG, QzWindowRef) {
  if (!table) return false;
  VEditSortsDelegate delegate(table, lines);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("Order By"), &delegate, false);
  if (!dialog) return false;
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  if (accepted) lines = delegate.GetLines();
  return accepted;
}
