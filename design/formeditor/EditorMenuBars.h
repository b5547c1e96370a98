#pragma once
// The choices of a form's menu bar in the form editor: the host database's menu bars with their
// numbers, or their names with the current one marked.
#include <vector>

#include "platform/fundus/VString.h"

class VQzDatabase;

// Element 0 stands for no menu bar (id 0); then each bar's name (its 'BAQZ' resource's name, or
// "Menu bar" and its position) and its id, in the list's order.
void BuildMenuBarPopup(VQzDatabase& database, std::vector<nexa::VString>& names, std::vector<nexa::sLONG>& ids);
// The bars' names and their positions (from 1); current is the index in names of the bar at
// that position (-1 for none). 1 when there is a bar, else 0.
nexa::sLONG ListMenuBars(VQzDatabase& database, std::vector<nexa::VString>& names, std::vector<nexa::sLONG>& positions,
                         nexa::sLONG currentPosition, nexa::sLONG& current);
