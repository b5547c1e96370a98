#pragma once
// Alerts and small confirmation dialogs. They are modal and run in the calling process. Headless,
// an alert prints its text on standard output and every dialog takes its answer from the dialog
// responder, or its default button (OK) when there is none.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/VString.h"

void ShowAlert(const nexa::VString& message, QzWindowRef window);
// With a length-prefixed legacy (Mac) message.
void ShowAlertPString(const uint8_t* message, QzWindowRef window);
// Indexed texts read "STR# list,index" when the resources lack them.
void ShowIndexedAlert(QzWindowRef window, nexa::sLONG listID, nexa::sLONG index);
// True unless cancelled.
bool AskConfirmation(QzWindowRef window, const nexa::VString& message);
bool AskConfirmationPString(QzWindowRef window, const uint8_t* message);
bool AskIndexedConfirmation(QzWindowRef window, nexa::sLONG listID, nexa::sLONG index);
// The message is the key's localized text; an empty key keeps the dialog's own question.
bool AskAreYouSure(const nexa::VString& messageKey, QzWindowRef window);
// Empty titles keep the dialog's own. The entered text is written back even when cancelled.
bool AskForText(const nexa::VString& prompt, nexa::VString& text, const nexa::VString& okTitle,
                const nexa::VString& cancelTitle, QzWindowRef window);
bool AskConfirmationWithTitles(const nexa::VString& message, const nexa::VString& okTitle,
                               const nexa::VString& cancelTitle, QzWindowRef window);
// The request is written back only when accepted.
bool AskRequest(const nexa::VString& title, const nexa::VString& comment, nexa::VString& request, QzWindowRef window);
void ShowQuickAlert(const nexa::VString& text, bool textIsKey, const nexa::VString* windowTitle);
// "Not enough stack space..." unless the task is dying or an error method is installed (it is
// told instead); the last memory error and the pending language error code become -9996 in every
// case.
void ShowStackOverflowAlert(bool errorMethod = false);
// Whether the error method has been told of the stack error raised last: the chain of calls it
// stops tells it once, at its deepest line, and the callers stop without telling it again.
bool IsStackOverflowTold();
void SetStackOverflowTold();
// Texts 5 and 6 of list 56; the pending language error code becomes -9991.
void ShowFormFailureAlert();
// Texts 5 and 7 of list 56.
void ShowFormFailureNotice();
void ShowIndexedSystemAlert(nexa::sLONG listID, nexa::sLONG index);
