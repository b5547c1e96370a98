#pragma once
// The query editor: the user edits query lines of a table before a search runs them. Without a
// screen the dialog runs headless: the installed dialog responder answers it, and without one it
// is cancelled. The lines are left as they stand.
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VQueryLines;
class VQuerySettings;

// Flag of the editors: the user may edit the formula behind the lines.
constexpr nexa::sLONG kQueryEditorAllowsFormula = 8;

// False when cancelled. The window is the parent the dialog would open over (may be null).
bool ShowQueryEditor(VDBQzTableProxy* table, VQueryLines* lines, VQuerySettings* settings, nexa::sLONG flags,
                     void* window);
