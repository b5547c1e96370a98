#include "runtime/QzJournalDialog.h"

#include "app/base/VQzDialogResponder.h"

bool RunJournalOpenCreateDialog(const nexa::VString& dataFile, nexa::VString& outPath, QzJournalChoice& outChoice) {
  QzDialogRequest request;
  request.form = "LogFileNotFound";
  request.texts = {{"data_file", dataFile}};
  request.choices = {"bOpen", "bCreate", "bDebug", "bCancel"};
  request.defaultChoice = "bDebug";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  outPath.Clear();
  outChoice = kJournalChoiceNone;
  if (answer.cancelled || answer.hit == "bCancel") return false;
  if (answer.hit == "bDebug") {
    outChoice = kJournalChoiceNoJournal;
    return false;
  }
  // Open and create end accepted only once a path was given.
  if (!answer.Value("path", outPath) || outPath.IsEmpty()) return false;
  outChoice = answer.hit == "bOpen" ? kJournalChoiceOpen : kJournalChoiceCreate;
  return true;
}
