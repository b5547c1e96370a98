#pragma once
// The hierarchical list of tables and fields that field choosers show. Kinds: 1 the fields of
// the table; 2 the fields of the table and of the tables its relations lead to, 4 levels deep
// at most and never round a loop; 3 every table with its fields; 4 the table and every table
// related to it, each with its fields. Without a table, kind 3.
//
// Table items: "[table]", reference table number x 65536 (the main table's for a subtable),
// picture 500, the table proxy as user data, their fields in the sub-list. Field items: the
// field's name, reference table number x 65536 + field number, property "X" the field number;
// italic for a subtable field (its fields in its sub-list), bold added for an indexed one.
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VQzDatabase;
class VTree;

enum : nexa::sLONG {
  kStructureTreeSorted = 1 << 0,          // ascending, unless the virtual structure gives the order
  kStructureTreeNoSubtables = 1 << 1,
  kStructureTreeNoBlobs = 1 << 2,
  kStructureTreeVirtual = 1 << 3,         // names, order and visibility of virtual structure 0
  kStructureTreeNoTexts = 1 << 4,
  kStructureTreeNoPictures = 1 << 5,
};

// The tree is emptied first. In kind 2, a counter that holds a value other than 0 numbers the
// field items instead (and moves on).
void FillStructureTree(VDBQzTableProxy* table, nexa::sLONG kind, nexa::sLONG options, VTree& tree,
                       nexa::sLONG* itemCounter = nullptr, VQzDatabase* database = nullptr);

class VDBLanguageContext;
namespace nexa {
class VString;
}

// The text array variable (process variable of the dialog's context) of a "tListKind" pop-up:
// the three kinds of lists above (strings 1 to 3 of list 868), the given one selected.
void FillListKindPopup(VDBLanguageContext* dialogContext, const nexa::VString& variableName, nexa::sLONG selected);
