#include "reports/quick_report/editor/CQRBreakSpacingDelegate.h"

#include <algorithm>
#include <string>

#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "reports/CQR_Document.h"
#include "reports/ReportDialogs.h"

using namespace nexa;

CQRBreakSpacingDelegate::Variables CQRBreakSpacingDelegate::DialogOpened() const {
  Variables v;
  v.rAddSpace = fInitial != 0 && fInitial < 30000 ? 1 : 0;
  v.rPageBreak = fInitial >= 30000 ? 1 : 0;
  v.rDoNothing = fInitial == 0 ? 1 : 0;
  if (v.rAddSpace) {
    v.qExtraPoints = fInitial > 0 ? 1 : 0;
    v.qPercent = fInitial < 0 ? 1 : 0;
    v.vExtraPoints = fInitial > 0 ? fInitial : 0;
    v.vPercent = fInitial < 0 ? -fInitial : 0;
  } else {
    v.qExtraPoints = 1;
  }
  return v;
}

void CQRBreakSpacingDelegate::DialogAccepted(const Variables& v) {
  if (v.rDoNothing) {
    fResult = 0;
  } else if (v.rPageBreak) {
    fResult = sWORD(CQR_Document::kStoredPageBreak);
  } else if (v.qExtraPoints) {
    // Points stay points: bounded below a page break, never a percentage.
    fResult = sWORD(std::clamp<sLONG>(v.vExtraPoints, 0, CQR_Document::kPageBreakSpacing - 1));
  } else {
    fResult = CQR_Document::BoundBreakSpacing(-sLONG8(std::max<sLONG>(v.vPercent, 0)));
  }
}

namespace {

constexpr const char* kQrsForm = "DAZ Break Properties";

// The variables by name, in the order of the form.
struct QrsVariable {
  const char* name;
  sLONG CQRBreakSpacingDelegate::Variables::*member;
};
constexpr QrsVariable kQrsVariables[] = {
    {"rAddSpace", &CQRBreakSpacingDelegate::Variables::rAddSpace},
    {"rPageBreak", &CQRBreakSpacingDelegate::Variables::rPageBreak},
    {"rDoNothing", &CQRBreakSpacingDelegate::Variables::rDoNothing},
    {"qExtraPoints", &CQRBreakSpacingDelegate::Variables::qExtraPoints},
    {"qPercent", &CQRBreakSpacingDelegate::Variables::qPercent},
    {"vExtraPoints", &CQRBreakSpacingDelegate::Variables::vExtraPoints},
    {"vPercent", &CQRBreakSpacingDelegate::Variables::vPercent},
};

}  // namespace

bool ShowBreakSpacingDialog(sWORD& value) {
  CQRBreakSpacingDelegate delegate(value);
  CQRBreakSpacingDelegate::Variables v = delegate.DialogOpened();
  if (!IsFormUserPresent()) {
    // Without anyone at the screen the responder answers with the variables' texts.
    QzDialogTexts texts;
    for (const QrsVariable& variable : kQrsVariables)
      texts.emplace_back(variable.name, VString(std::to_string(v.*variable.member).c_str()));
    if (!RunReportDialog(kQrsForm, texts)) return false;
    for (size_t i = 0; i < texts.size(); ++i) {
      sLONG number = 0;
      if (ParseDialogNumber(texts[i].second, number)) v.*kQrsVariables[i].member = number;
    }
  } else {
    taskuser* user = GetCurrentTaskUser();
    VQzDatabase* dialogs = GetDialogDatabase();
    if (!user || !user->GetLanguageContext() || !dialogs) return false;
    DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
    for (const QrsVariable& variable : kQrsVariables) SetDialogLong(record, VString(variable.name), v.*variable.member);
    OpenDialogByName(VString(kQrsForm), 1, record);
    bool finished = record->ended, cancelled = true;
    VString hit;
    while (!finished) finished = ModalDialog(record, hit, &cancelled);
    if (!cancelled)
      for (const QrsVariable& variable : kQrsVariables) v.*variable.member = GetDialogLong(record, VString(variable.name));
    CloseDialog(record, false);
    if (cancelled) return false;
  }
  delegate.DialogAccepted(v);
  value = delegate.GetResult();
  return true;
}
