#pragma once
// Dialog requests that have a form of their own among the program's dialogs ("AssistantOpenClient",
// "alertrequest", "UpgradeClient", "ServerQuit", "BuildApplication") show that form where someone
// is at the screen, rather than the plain layout of texts and buttons. The form's variables carry the request's
// texts by name (a list's name given once per row fills a text array, its no row selected);
// the button clicked among the request's choices is the answer's hit, and the answer gives the
// form's variables by name again (a list: the number of its selected row, from 1).
#include "app/base/VQzDialogResponder.h"

// False when the request's form is not one of those, or it could not be shown (nobody at the
// screen, no dialogs): the caller answers it another way.
bool AnswerWithRequestForm(const QzDialogRequest& request, QzDialogAnswer& answer);
