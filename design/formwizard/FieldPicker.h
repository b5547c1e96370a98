#pragma once
// The field picker of the new-form dialog and the wizard: fields move from the list of available
// fields to the chosen list, loose or in named groups, each field once; and the choices of the
// new-form dialog: the kinds it offers and the templates it lists.
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VTree;
class VTreeItem;

// Adds an available item to the chosen list: a field its field, a table or group node the fields
// of its sub-list. A field is left out when it is number 0, a subtable or a BLOB, a field of a
// subtable other than the form's table, or already chosen. Into a group (as its first fields,
// in their order) when into is a group item of the chosen list; at the end otherwise. The
// number of fields added.
nexa::sLONG AddChosenItem(const VTreeItem& source, VTree& chosen, VDBQzTableProxy* formTable, VTreeItem* into = nullptr,
                          bool select = false);
// The picker's five buttons ("bOne", "bAll", "bNewGroup", "bRemoveOne", "bRemoveAll"): whether
// the hit was one of them. "bOne" walks down the available list, one field a click; "bNewGroup"
// needs groups to be allowed.
bool ApplyPickerButton(const nexa::VString& hit, VTree& available, VTree& chosen, VDBQzTableProxy* formTable,
                       bool allowsGroups);

// The kinds of "tTypes": with a table 1 to 4 in order; without one page forms only (1 for the
// screen, 3 for printing: a list form needs a table).
nexa::sLONG CountOfferedKinds(bool hasTable);
nexa::sLONG FormKindOfTypeItem(bool hasTable, nexa::sLONG item);
nexa::sLONG TypeItemOfFormKind(bool hasTable, nexa::sLONG kind);

// The templates of "tSamples" for a kind: the user's (negative ids) and the built-in ones from 700
// on, ordered by name. The id of the entry selected for wanted: its own when listed, else the
// first, 0 for an empty list.
nexa::sLONG ListFormTemplates(nexa::sLONG kind, nexa::sLONG wanted, std::vector<nexa::VString>& outNames,
                              std::vector<nexa::sWORD>& outIDs);
