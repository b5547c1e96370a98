#pragma once
// The "alreadyedit" dialog of a refused design lock: who holds the object, why it cannot be
// edited now, and a Retry button that keeps the requester trying while the dialog is open.

// Installs it as the dialog of the design-lock managers (once, at start-up).
void InstallLockedDialog();
