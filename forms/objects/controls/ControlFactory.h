#pragma once
// The factory of form objects: the object of a record, chosen by the record's type and, for
// active objects, by control kind and value type.
#include "platform/fundus/VObject.h"

class VDataSource;
class VFormContext;
class VFormObject_Control;
class VObjectRecord;

// The control of an active object record (type 9); null for kind 6 (no object) and for kinds
// whose objects the form's factory makes. The data source is retained by the object (null:
// the record's default source).
VFormObject_Control* CreateControlObject(VFormContext* context, VObjectRecord* record, nexa::sLONG page,
                                         VDataSource* source);
// The object of any record of a form: controls, shapes and texts; null for the records that
// have no object yet.
nexa::VObject* CreateFormObject(VFormContext& context, VObjectRecord& record, nexa::sLONG page, bool measureOnly);
// Makes the form runtime build its objects with this factory and run their methods.
void InstallFormObjectFactory();

// The maker of the choosers of the program's own dialogs: entry objects whose name ends with
// "_chooser#" or is "ext_ListFile". The dialogs' library gives it (it builds on this one); without
// it such objects are ordinary entry areas.
using ChooserObjectMaker = VFormObject_Control* (*)(VFormContext* context, VObjectRecord* record, nexa::sLONG page,
                                                    VDataSource* source);
void SetChooserObjectMaker(ChooserObjectMaker maker);
