#pragma once
// The order-by editor on the sort lines of a table, before a sort runs them. It has no window
// yet: it makes its request to the dialog responder (form "order_by_editor") and answers
// cancelled, leaving the lines as they stand.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VSortLines;

// False when cancelled.
bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines* lines, nexa::sLONG flags, QzWindowRef window);
