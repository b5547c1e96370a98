#include "ui/dialogs/SaveRecordDialog.h"

#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"

using namespace nexa;

sLONG AskSaveRecord() {
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !user->GetLanguageContext() || !dialogs) return 0;
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  OpenDialogByName(VString("SaveRecord"), 1, record);
  if (record->ended) {
    CloseDialog(record, false);
    return 0;
  }
  // "Don't Save" has no action of its own: its click ends the question.
  bool finished = false, cancelled = false;
  VString hit;
  while (!finished) {
    finished = ModalDialog(record, hit, &cancelled);
    if (hit.EqualToString(VString("bDontSave"))) break;
  }
  sLONG answer = 0;
  if (hit.EqualToString(VString("bDontSave")))
    answer = 5;
  else if (hit.EqualToString(VString("bCancel")) || (finished && cancelled))
    answer = 3;
  else if (hit.EqualToString(VString("bSave")) || finished)
    answer = 1;
  CloseDialog(record, false);
  return answer;
}
