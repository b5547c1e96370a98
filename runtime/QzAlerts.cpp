#include "runtime/QzAlerts.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr const char* kOK = "bOK";
constexpr const char* kCancel = "bCancel";

QzDialogAnswer RunForm(const char* form, std::vector<std::pair<std::string, VString>> texts, bool cancellable) {
  QzDialogRequest request;
  request.form = form;
  request.texts = std::move(texts);
  request.choices = {kOK};
  if (cancellable) request.choices.push_back(kCancel);
  request.defaultChoice = kOK;
  return RunHeadlessDialog(request);
}

bool Accepted(const QzDialogAnswer& answer) { return !answer.cancelled && answer.hit != kCancel; }

void PrintAlert(const VString& text) { std::cout << text.ToUTF8() << std::endl; }

// Texts 5 and `second` of list 56, legacy strings joined into one of at most 255 characters.
void ShowFormFailure(sLONG second) {
  uint8_t first[256], other[256];
  GetIndexedMacString(first, 56, 5);
  GetIndexedMacString(other, 56, second);
  uint8_t message[256];
  std::memcpy(message, first, size_t(first[0]) + 1);
  size_t more = std::min<size_t>(other[0], 255 - first[0]);
  std::memcpy(message + 1 + first[0], other + 1, more);
  message[0] = uint8_t(first[0] + more);
  ShowAlertPString(message, 0);
}

}  // namespace

void ShowAlert(const VString& message, QzWindowRef) {
  PrintAlert(message);
  RunForm("attention", {{"mess0", message}, {"mess1", VString()}}, false);
}

void ShowAlertPString(const uint8_t* message, QzWindowRef window) { ShowAlert(PStringToVString(message), window); }

void ShowIndexedAlert(QzWindowRef window, sLONG listID, sLONG index) {
  VString text;
  GetIndexedStringOrRef(listID, index, text);
  ShowAlert(text, window);
}

bool AskConfirmation(QzWindowRef, const VString& message) {
  return Accepted(RunForm("daccord", {{"mess0", message}}, true));
}

bool AskConfirmationPString(QzWindowRef window, const uint8_t* message) {
  return AskConfirmation(window, PStringToVString(message));
}

bool AskIndexedConfirmation(QzWindowRef window, sLONG listID, sLONG index) {
  VString text;
  GetIndexedStringOrRef(listID, index, text);
  return AskConfirmation(window, text);
}

bool AskAreYouSure(const VString& messageKey, QzWindowRef) {
  std::vector<std::pair<std::string, VString>> texts;
  if (!messageKey.IsEmpty()) {
    VString message;
    GetLocalizedStringOrDefault(message, messageKey, nullptr);
    texts.emplace_back("mess0", message);
  }
  return Accepted(RunForm("areyousur", std::move(texts), true));
}

bool AskForText(const VString& prompt, VString& text, const VString& okTitle, const VString& cancelTitle, QzWindowRef) {
  std::vector<std::pair<std::string, VString>> texts = {{"mess0", prompt}, {"Ent0", text}};
  if (!okTitle.IsEmpty()) texts.emplace_back(kOK, okTitle);
  if (!cancelTitle.IsEmpty()) texts.emplace_back(kCancel, cancelTitle);
  QzDialogAnswer answer = RunForm("Ask2", std::move(texts), true);
  answer.Value("Ent0", text);
  return Accepted(answer);
}

bool AskConfirmationWithTitles(const VString& message, const VString& okTitle, const VString& cancelTitle, QzWindowRef) {
  std::vector<std::pair<std::string, VString>> texts = {{"mess0", message}};
  if (!okTitle.IsEmpty()) texts.emplace_back(kOK, okTitle);
  if (!cancelTitle.IsEmpty()) texts.emplace_back(kCancel, cancelTitle);
  return Accepted(RunForm("doconfirm", std::move(texts), true));
}

bool AskRequest(const VString& title, const VString& comment, VString& request, QzWindowRef) {
  QzDialogAnswer answer =
      RunForm("os_request", {{"os_title", title}, {"os_request", request}, {"os_comment", comment}}, true);
  bool accepted = Accepted(answer);
  if (accepted) answer.Value("os_request", request);
  return accepted;
}

void ShowQuickAlert(const VString& text, bool textIsKey, const VString* windowTitle) {
  VString message = text;
  if (textIsKey) GetLocalizedStringByKeyString(text, message);
  std::vector<std::pair<std::string, VString>> texts = {{"mess0", message}};
  if (windowTitle) texts.emplace_back("title", *windowTitle);
  PrintAlert(message);
  RunForm("NoIconQuickAlert", std::move(texts), false);
}

namespace {
thread_local bool gStackOverflowTold = false;
}  // namespace

bool IsStackOverflowTold() { return gStackOverflowTold; }
void SetStackOverflowTold() { gStackOverflowTold = true; }

void ShowStackOverflowAlert(bool errorMethod) {
  gStackOverflowTold = false;
  if (!nexa::VTask::GetCurrent()->IsDying()) {
    // The methods of the chain stop without an error dialog of their own, an error method told or
    // not: the run has failed.
    NoteMethodAbortedByError();
    if (!errorMethod) {
      VString message("Not enough stack space to complete the current method.");
      PrintAlert(message);
      RunForm("alert", {{"message", message}}, false);
    }
  }
  VQzLegacyGlobals::SetMemError(-9996);
  SetPendingLanguageErrorCode(-9996);
}

void ShowFormFailureAlert() {
  ShowFormFailure(6);
  SetPendingLanguageErrorCode(-9991);
}

void ShowFormFailureNotice() { ShowFormFailure(7); }

void ShowIndexedSystemAlert(sLONG listID, sLONG index) {
  VString text;
  GetIndexedStringOrRef(listID, index, text);
  PrintAlert(text);
  RunForm("alert", {{"message", text}}, false);
}
