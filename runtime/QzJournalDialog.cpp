#include "runtime/QzJournalDialog.h"

#include <utility>

#include "app/base/VQzDialogResponder.h"

namespace {

JournalFileWindowRunner& WindowRunner() {
  static JournalFileWindowRunner runner;
  return runner;
}

}  // namespace

void SetJournalFileWindowRunner(JournalFileWindowRunner runner) { WindowRunner() = std::move(runner); }

bool RunJournalOpenCreateDialog(const nexa::VString& dataFile, nexa::VString& outPath, QzJournalChoice& outChoice) {
  outPath.Clear();
  outChoice = kJournalChoiceNone;
  if (WindowRunner())
    if (const int shown = WindowRunner()(dataFile, outPath, outChoice); shown >= 0) return shown == 1;
  outPath.Clear();
  outChoice = kJournalChoiceNone;
  QzDialogRequest request;
  request.form = "LogFileNotFound";
  request.texts = {{"data_file", dataFile}};
  request.choices = {"bOpen", "bCreate", "bDebug", "bCancel"};
  request.defaultChoice = "bDebug";
  QzDialogAnswer answer = RunHeadlessDialog(request);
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
