#pragma once
// The order-by editor on the sort lines of a table, before a sort runs them. Its least window
// (form "order_by_editor") asks for a field of the table by name and its order (">" ascending,
// "<" descending); OK replaces the lines with it. Cancelled, or answered without the entries, the
// lines stay as they stand.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VSortLines;

// False when cancelled, and when the field or the order does not fit (an alert says which).
bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines* lines, nexa::sLONG flags, QzWindowRef window);
