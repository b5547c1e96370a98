#pragma once
// Small helpers the dialog and form code share: the language's folder selectors turned into
// standard folders, and the bit conversions of the legacy style and justification words of form
// objects.
#include <string>

#include "platform/fundus/VString.h"

class DialQzRec;
class IDisplayLink;
class IStandardFolderDatabase;
class VFormObject;
class VTree;
class VTreeItem;

// The folder of a selector of the language (-1 to 8) for the database, with a closing "/"; the text
// is left as it was for another selector, and for 3 unless the database is an application's
// construction. Selector 8: the folder of the database's structure file.
void GetLanguageFolderPath(const IStandardFolderDatabase* database, nexa::VString& ioPath, nexa::sLONG selector,
                           bool create);

// Bits 8, 9 and 11 of the word.
nexa::uWORD LegacyJustification(nexa::uWORD word);
// Bit 3 to bit 11, the value 2 in bits 1-2 to bit 9, bit 0 to bit 8.
nexa::uWORD LegacyStyleToFlags(nexa::uWORD style);
// Bit 4 to bit 0, bits 1 and 3 kept.
nexa::uWORD StyleFlagsToLegacy(nexa::uWORD flags);
// Twice bit 3 moved to bit 2, bit 1 to bit 0 and bit 0 to bit 3.
nexa::uWORD LegacyFontStyleBits(nexa::uWORD style);
// "name{{{}}}size{{{}}}flags"; empty for an empty name and a size of 0.
void FormatTextStyleKey(const nexa::VString& name, nexa::sLONG size, nexa::uLONG flags, nexa::VString& out);

// The object of that name (exactly) in the dialog record's form; null before it shows.
VFormObject* FindDialogObject(DialQzRec* record, const nexa::VString& name);
void EnableDialogObject(DialQzRec* record, const nexa::VString& name, bool enabled);
// The view of a hierarchical list in the dialog (null before it shows, or headless without a form).
IDisplayLink* DialogListView(VTree* list, DialQzRec* record);
// The first selected item of the list in the dialog (retained), from its view or, before it
// shows, from the selection waiting for it; null when none.
VTreeItem* RetainDialogListSelection(VTree* list, DialQzRec* record);
// The item alone selected.
void SelectDialogListItem(VTree* list, DialQzRec* record, VTreeItem* item);
