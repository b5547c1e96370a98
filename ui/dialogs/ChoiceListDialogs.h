#pragma once
// The dialogs of a database's choice lists, forms of the internal dialog database: the picker
// ("GetEnumList": the list in "MyEnumList", its name in "mess0", "bModify" to edit it) and the
// editor ("ModifyEnumList": "bAppend", "bInsert", "bDelete", "bSort", items edited in place).
// Tab cancels either; a double-click on the list accepts.
#include "platform/fundus/VString.h"

class DialQzRec;
class VQzDatabase;
class VQzEvent;

// The text and reference of the item picked; false when cancelled or when the structure holds no
// such list. Moves to the editor when asked and the list lets users edit it.
bool RunChoiceListPicker(VQzDatabase* database, void* parentWindow, nexa::sLONG listId, nexa::VString& outText,
                         nexa::sLONG& outReference);
// The list edited and stored back unless cancelled; the selected item's text and reference.
bool RunChoiceListEditor(VQzDatabase* database, void* parentWindow, nexa::sLONG listId, nexa::VString& outText,
                         nexa::sLONG& outReference);
// Tab (key code 9) ends the dialog cancelled; a double-click on "MyEnumList" ends it accepted.
// True when the event was taken.
bool ChoiceListDialogEventFilter(DialQzRec* record, const nexa::VString& hitObject, nexa::sLONG keyCode,
                                 bool doubleClick);
// The choice lists' picker for entry controls, the hierarchical list objects of forms.
void InstallChoiceListDialogs();
