#pragma once
// The dialog a client shows when its connection to the server failed ("alertrequest"): the
// error's text in "mess0", and the choice to reconnect ("bretry") or to quit ("bquit"). Headless
// the dialog responder answers; without one the client quits.
#include <string>

#include "platform/fundus/Kernel.h"

// The text of the failure: the error's own, else that of a broken connection.
std::string NetworkFailureMessage(nexa::VError error);
// True when the user asks to reconnect.
bool ShowNetworkFatalError(nexa::VError error);
