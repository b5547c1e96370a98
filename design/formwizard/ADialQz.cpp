#include "design/formwizard/ADialQz.h"

#include <utility>

#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "platform/fenestra/VWindow.h"

using namespace nexa;

ADialQz::ADialQz(const char* formName) : fFormName(formName) {
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (user && user->GetLanguageContext() && dialogs) {
    fRecord = NewDialogRecord(dialogs, user->GetLanguageContext());
    if (fRecord) fRecord->owner = this;
  }
}

ADialQz::~ADialQz() {
  if (fRecord) CloseDialog(fRecord, false);
}

sLONG ADialQz::Run() { return Open() ? RunModal() : 0; }

bool ADialQz::HitIs(const char* name) const { return fHit && fHit->EqualToString(VString(name)); }

bool ADialQz::Open() {
  if (!fRecord) return false;
  PrepareVariables();
  OpenDialogByName(VString(fFormName), 1, fRecord);
  // A form the dialog database lacks leaves the record ended: nothing is shown.
  if (fRecord->ended) return false;
  // The window is titled for the developer, not by the form's name in the dialog database.
  static const std::pair<const char*, const char*> kTitles[] = {{"NewLayout", "New Form"},
                                                               {"NewLayoutEmpty", "New Form"},
                                                               {"LayoutWizard", "Form Wizard"},
                                                               {"AcceptLayout", "Accept Form"}};
  for (const auto& [form, title] : kTitles)
    if (VString(fFormName).EqualToString(VString(form)) && !fRecord->GetWindow().IsNull())
      fRecord->GetWindow().SetTitle(VString(title));
  BeginDialogChanges(fRecord);
  InitObjects();
  EndDialogChanges(fRecord);
  return true;
}

sLONG ADialQz::RunModal() {
  if (!fRecord) return 0;
  VString hit;
  fHit = &hit;
  sLONG result = 0;
  bool done = false, cancelled = false;
  while (!done) {
    hit.Clear();
    const bool ended = ModalDialog(fRecord, hit, &cancelled);
    if (ended) {
      done = true;
      result = HandleHit(GetDialogPage(fRecord), hit, cancelled, done);
      AfterEnd(cancelled);
    } else if (!hit.IsEmpty()) {
      BeginDialogChanges(fRecord);
      result = HandleHit(GetDialogPage(fRecord), hit, false, done);
      EndDialogChanges(fRecord);
    }
    if (fRecord->ended && !done) done = true;  // the window went away without an end
  }
  fHit = nullptr;
  return cancelled ? 0 : result;
}
