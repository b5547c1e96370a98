#pragma once
// The wizard's edits of a sample's button layout (a family id, a placement, a count and 68-byte
// entries of action, title flag and title): actions added once each, removed, titled, and the
// bar placed; and the actions a kind of form offers.
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

// The actions offered for the kind (only those for forms without a table when projectForm), in
// the action list's order: their ids and titles.
void ListOfferedActions(nexa::sLONG kind, bool projectForm, std::vector<nexa::sWORD>& outActions,
                        std::vector<nexa::VString>& outTitles);

// The entry of the action (from 0); -1 when the layout has none.
nexa::sLONG FindLayoutAction(const std::vector<nexa::uBYTE>& layout, nexa::sWORD action);
// The action's entry without a title of its own, inserted before position (at the end when it
// names no entry): its place, or the place it already had (nothing added then).
nexa::sLONG AddLayoutAction(std::vector<nexa::uBYTE>& layout, nexa::sWORD action, nexa::sLONG position);
void RemoveLayoutEntry(std::vector<nexa::uBYTE>& layout, nexa::sLONG index);
// No buttons; the family and the placement stay.
void ClearLayoutEntries(std::vector<nexa::uBYTE>& layout);
// The entry's own title (at most 63 characters), shown instead of the family's.
void SetLayoutEntryTitle(std::vector<nexa::uBYTE>& layout, nexa::sLONG index, const nexa::VString& title);
void SetLayoutPlacement(std::vector<nexa::uBYTE>& layout, nexa::sWORD placement);
