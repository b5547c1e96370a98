#pragma once
// Pop-up menus that let the user pick a field where the mouse is: any field of any table (a menu of
// tables, each with its fields), or a field of one table. Through the virtual structure they show
// the application's names and leave hidden tables and fields out. Fields that cannot be picked
// (subtables, BLOBs, and pictures unless allowed) are shown disabled. Each field item's value is
// field + table * 65536.
#include "platform/fenestra/VMenu.h"

class VDBQzTableProxy;
class VQzDatabase;
namespace nexa {
class VMouseEvent;
class VWindow;
}  // namespace nexa

// A new menu of the table's fields; null when it has none to show.
nexa::VMenu* BuildFieldMenu(bool virtualStructure, VQzDatabase* database, VDBQzTableProxy* table, bool picturesAllowed,
                            const nexa::VString& commandID, nexa::IMenuDelegate* delegate);
// A new menu of the tables that have a field menu, each holding it; null when none qualifies.
nexa::VMenu* BuildTableMenu(VQzDatabase* database, bool virtualStructure, bool picturesAllowed,
                            const nexa::VString& commandID, nexa::IMenuDelegate* delegate);

// The menu of tables shown at the event; the field picked, with its reference text ("[Table]Field"
// or the virtual structure's); numbers 0 and an empty name when nothing was picked.
void ChooseTableAndField(VQzDatabase* database, bool virtualStructure, bool picturesAllowed,
                         const nexa::VMouseEvent* event, const nexa::VWindow& window, nexa::sLONG& outTable,
                         nexa::sWORD& outField, nexa::VString& outName);
// The menu of one table's fields shown at the event; the field picked and its name.
void ChooseField(VQzDatabase* database, nexa::sLONG table, bool virtualStructure, bool picturesAllowed,
                 const nexa::VMouseEvent* event, const nexa::VWindow& window, nexa::sWORD& outField,
                 nexa::VString& outName);
