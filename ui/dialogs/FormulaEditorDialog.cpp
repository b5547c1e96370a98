#include "ui/dialogs/FormulaEditorDialog.h"

#include <algorithm>

#include "database/VQzDatabase_dialQz.h"
#include "design/CParser.h"
#include "language/interpreter/ACommandEnabler.h"
#include "language/interpreter/TokenLine.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const char kFormulaVariable[] = "vFormula";
const char kMessageObject[] = "tMessage";

class VFormulaEditorDelegate : public IQzDialogDelegate {
 public:
  VFormulaEditorDelegate(sLONG table, IQzDatabase* database) : fTable(table), fDatabase(database) {}
  const VString& GetFormula() const { return fFormula; }
  bool CanAccept(VQzDialog* dialog) override {
    VString text, message;
    dialog->GetTextVariable(VString(kFormulaVariable), text);
    if (CheckFormulaText(fTable, text, fFormula, message, fDatabase)) {
      dialog->SetObjectTitle(VString(kMessageObject), false, VString());
      return true;
    }
    dialog->SetObjectTitle(VString(kMessageObject), false, message);
    dialog->MarkVariablesChanged();
    return false;
  }

 private:
  sLONG fTable;
  IQzDatabase* fDatabase;
  VString fFormula;
};

}  // namespace

bool CheckFormulaText(sLONG table, const VString& text, VString& outFormula, VString& outMessage,
                      IQzDatabase* database) {
  outFormula.Clear();
  outMessage.Clear();
  if (text.IsEmpty()) {
    outMessage = VString("The formula is empty.");
    return false;
  }
  CParser parser(true, database);
  const sLONG status = parser.ParseString(table, text, 1, &GetCommandEnabler());
  // A word that is no name the formula may use (unknown, or refused to users) computes nothing.
  for (sLONG i = 0; i < parser.GetTokenCount(); ++i) {
    const CToken* token = parser.GetToken(i);
    if (token && !token->fRecord.empty() && token->fRecord[0] == kTokenUnrecognisedText) {
      outMessage = VString("The formula uses a name it may not call");
      const sLONG end = std::min(token->fTrimmedEnd, text.GetLength());
      if (token->fStart >= 0 && end > token->fStart) {
        outMessage += VString(": ");
        outMessage += VString(text.GetCPointer() + token->fStart, end - token->fStart);
      }
      outMessage += VString(".");
      return false;
    }
  }
  if (status == kParseNameRefused) {
    outMessage = VString("The formula uses a name it may not call.");
    return false;
  }
  VString problem;
  // The line check names what does not read: brackets, keywords, unknown or refused names.
  if (status != kParseOK || parser.CheckLine(problem, 0, nullptr, false)) {
    outMessage = problem.IsEmpty() ? VString("The formula cannot be read.") : problem;
    return false;
  }
  parser.GetText(outFormula, true);
  return true;
}

bool EditFormulaText(sLONG table, VString& ioText, IQzDatabase* database) {
  VFormulaEditorDelegate delegate(table, database);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("FormulaEditor"), &delegate, false);
  if (!dialog) return false;
  dialog->SetTextVariable(VString(kFormulaVariable), ioText);
  dialog->MarkVariablesChanged();
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  if (accepted) ioText = delegate.GetFormula();
  return accepted;
}
