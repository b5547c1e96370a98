#pragma once
// The one-criterion query editor, where the program's dialogs have no form "Query": its least
// window asks for a field of the table by name, a comparison ("=", "#", ">", ">=", "<", "<=",
// "contains", "not contains") and a value; OK replaces the lines with it. Cancelled, or answered
// without the entries, the lines stay as they stand.
#include <string>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQueryLines;

// The comparison code of the query lines for the text (0: none).
nexa::sLONG ComparisonNamed(const nexa::VString& text);
// The editor of one criterion under that form name: false when cancelled, and when the field,
// the comparison or the value does not fit the table (an alert says which).
bool RunQueryLineEditor(const std::string& form, VDBQzTableProxy* table, VQueryLines* lines);
