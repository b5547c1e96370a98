#pragma once
// The order-by editor: the user edits the sort lines of a table before a sort runs them. Runs
// headless as the query editor does: answered by the installed dialog responder, cancelled
// without one; the lines are left as they stand.
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VSortLines;

// False when cancelled. The window is the parent the dialog would open over (may be null).
bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines* lines, nexa::sLONG flags, void* window);
