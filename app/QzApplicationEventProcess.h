#pragma once
// The application event process: a system language process (kind -7) that runs the database's
// onSystemEvent method when the program goes to the background (1) and comes back (2). It starts
// at the first change of activation and ends once it stayed ten minutes without events or
// windows of its own, or when it is the last language process left. Drops onto the main window
// outside any form run the database's onDrop method there, the drop as the current drag.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VScrap;
}

constexpr nexa::sLONG kApplicationEventProcessKind = -7;
constexpr nexa::uLONG kCommandAppToBackground = nexa::MakeOsType('A', 'p', 'M', 'B');
constexpr nexa::uLONG kCommandAppToForeground = nexa::MakeOsType('A', 'p', 'M', 'F');
// The kind of the drop events the process takes.
constexpr nexa::sWORD kApplicationDropEvent = 45;

// The process's number, started when none runs; -1 until the new process runs.
nexa::sLONG GetApplicationEventProcess();
// The number without starting anything; -1 when none runs.
nexa::sLONG PeekApplicationEventProcess();
// Asks the process to end at its next pass.
void StopApplicationEventProcess();

// Hears the activation of every window of the program: the program is in the background once
// none of its windows is active, in the foreground again when one is.
void InstallApplicationActivation();
// A window's activation as the window server reports it (the installed observer's entry).
void NoteWindowActivation(nexa::uLONG window, bool active);

// A drop onto the application (its scrap retained, the answer the drag gave) for the process,
// which starts when none runs; a drop made while it starts waits for it.
void DropScrapOnApplication(nexa::VScrap* scrap, nexa::sLONG value = 0);
// The main window takes every drag and posts its drop.
void RegisterApplicationDropTarget();
