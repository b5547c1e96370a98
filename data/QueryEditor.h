#pragma once
// The query editor on the query lines of a table, before a search runs them. It has no window
// yet: it makes its request to the dialog responder (form "query_lines_editor") and answers
// cancelled, leaving the lines as they stand.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VQueryLines;
class VQuerySettings;

// Flag of the editor: the user may edit the formula behind the lines.
constexpr nexa::sLONG kQueryEditorAllowsFormula = 8;

// False when cancelled.
bool ShowQueryEditor(VDBQzTableProxy* table, VQueryLines* lines, VQuerySettings* settings, nexa::sLONG flags,
                     QzWindowRef window);
