#include "ui/dialogs/RecordChooser.h"

#include <string>

#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "lists/VTree.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG8 kToolboxRefused = (sLONG8('n') << 56) | (sLONG8('e') << 48) | (sLONG8('x') << 40) | (sLONG8('a') << 32) | 1;

}  // namespace

sLONG8 VCollectionRecordChooser::PutCellValue(sLONG row, sLONG column, const VValue* value) {
  VString text;
  // A value that cannot be read as text gives an empty text (column 1) or nothing (column 2).
  if (const auto* single = dynamic_cast<const VValueSingle*>(value); single && !single->IsNull()) single->GetString(text);
  if (column == 1) {
    fLine = text;
  } else if (column == 2 && !text.IsEmpty()) {
    fLine += VString("  (");
    fLine += text;
    fLine += VString(")");
  }
  // The line waits for its second value.
  if (column != 2 && fSecondField) return 0;
  fList->AppendItem(fLine, row);
  return 0;
}

sLONG8 VCollectionRecordChooser::PutRawCellValue(sLONG, sLONG, const void*) { return kToolboxRefused; }
sLONG8 VCollectionRecordChooser::AppendCellValue(sLONG, const VValue*) { return kToolboxRefused; }

bool RecordChooserEventFilter(DialQzRec* record, const VString& hitObject, bool doubleClick) {
  saisierec* controller = record ? record->GetController() : nullptr;
  if (!controller || !doubleClick || !hitObject.EqualToString(VString("tRecords"))) return false;
  controller->finished = true;
  controller->cancelled = false;
  return true;
}

bool ChooseRecord(const QzRecordChooserSource& source, sLONG8* outPosition) {
  if (outPosition) *outPosition = 0;
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !user->GetLanguageContext() || !dialogs || !source.fill) return false;
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  const sLONG rows = source.recordCount < kRecordChooserMaxLines ? source.recordCount : kRecordChooserMaxLines;
  {
    VCollectionRecordChooser chooser(list.Get(), source.secondField);
    source.fill(chooser, rows);
  }
  if (list->GetItemCount() == 0) return false;
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogText(record, VString("vTitre"), source.tableName);
  SetDialogText(record, VString("vNbRecords"), VString(std::to_string(source.recordCount).c_str()));
  VString warning;
  if (source.recordCount > kRecordChooserMaxLines && !LookupIndexedString(warning, 852, 51))
    warning = VString("Only the first 1000 records are shown.");
  SetDialogText(record, VString("vWarning"), warning);
  SetDialogLong(record, VString("tRecords"), list->GetListRef());
  // The lines the list shows, the first one chosen.
  auto lines = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), 1, VString("aRecords"), 5));
  {
    VDataSource_array array(lines.Get());
    array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
    array.DeleteElements(1, array.GetCount());
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) array.AppendText(list->GetItemAt(i)->GetTextRef());
    array.SetSelectedElement(1);
  }
  OpenDialogByName(VString("Select Record"), 1, record);
  bool finished = record->ended, cancelled = true;
  while (!finished) {
    VString hit;
    finished = ModalDialog(record, hit, &cancelled);
    saisierec* controller = record->GetController();
    if (!finished && RecordChooserEventFilter(record, hit, controller && controller->lastClickDouble)) {
      finished = true;
      cancelled = false;
    }
  }
  bool chosen = false;
  if (!cancelled) {
    VDataSource_array array(lines.Get());
    if (const VTreeItem* item = list->GetItemAt(array.GetSelectedElement())) {
      if (outPosition) *outPosition = item->GetRef();
      chosen = true;
    }
  }
  CloseDialog(record, false);
  return chosen;
}
