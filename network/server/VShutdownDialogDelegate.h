#pragma once
// The shutdown dialog ("ServerQuit"): how the server is to stop, as the bag its caller sends on:
// "message", and "timeout" in seconds unless the server waits for its clients to leave.
// Headless the dialog responder answers it; the server's user-interface task turns the answer
// into a shutdown.
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VQzServerShutdown;

enum class EShutdownChoice { kWaitForDisconnect = 1, kDisconnectNow = 2, kDisconnectAfter = 0 };

// The result bag of an accepted dialog.
nexa::VRefPtr<nexa::VValueBag> MakeShutdownDialogResult(EShutdownChoice choice, nexa::sLONG minutes,
                                                        const nexa::VString& message);
// Asks the dialog (minutes: -1 shows 10); null when it was cancelled.
nexa::VRefPtr<nexa::VValueBag> RunShutdownDialog(nexa::sLONG minutes, EShutdownChoice choice,
                                                 const nexa::VString* message);
// The answer taken: a shutdown after the time-out, or once the clients left.
void ShutdownDialogAnswered(const nexa::VValueBag& result, VQzServerShutdown& shutdown);
