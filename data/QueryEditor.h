#pragma once
// The query editor on the query lines of a table, before a search runs them. Its least window
// (form "query_lines_editor") asks for one criterion: a field of the table by name, a comparison
// ("=", "#", ">", ">=", "<", "<=", "contains", "not contains") and a value; OK replaces the lines
// with it. Cancelled, or answered without the entries, the lines stay as they stand.
#include <string>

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

// The comparison code of the query lines for the text (0: none).
nexa::sLONG ComparisonNamed(const nexa::VString& text);
// The editor of one criterion under that form name: false when cancelled, and when the field,
// the comparison or the value does not fit the table (an alert says which).
bool RunQueryLineEditor(const std::string& form, VDBQzTableProxy* table, VQueryLines* lines);
