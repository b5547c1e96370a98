#pragma once
// The subrecords of a loaded record as the engine's requests carry them (see the load and save
// requests): per subtable field, its subrecords with their numbers and their fields' values. The
// link to the parent never travels: the server writes it.
#include <memory>
#include <utility>
#include <vector>

#include "platform/fundus/VStream.h"
#include "platform/storex/CDBQzSubtableValue.h"

class VDBRecord_dbqz;

// One subtable field and all its subrecords.
void PutSubrecords(nexa::VStream* out, nexa::sLONG field, nexa::CDBQzSubtableValue& value);
// Every subtable field of the record (the server's load and save replies).
void PutAllSubrecords(nexa::VStream* out, VDBRecord_dbqz& record);
// The client's side of a reply: held values for the subtable fields of the parent; false when the
// body does not read as subrecords of its table. The record object of the parent adopts them.
using HeldSubtables = std::vector<std::pair<nexa::sLONG, std::unique_ptr<nexa::CDBQzSubtableValue>>>;
bool ReadHeldSubrecords(nexa::VStream* in, nexa::CDBQzRecord& parent, HeldSubtables& out);
void AdoptHeldSubrecords(VDBRecord_dbqz& record, HeldSubtables& held);
// Empty held values for the subtable fields of a new record, which the server has none of yet.
void HoldNoSubrecords(nexa::CDBQzRecord& parent, HeldSubtables& out);
// The held subtables of the record that changed, for a save; false when none did.
bool PutChangedSubrecords(nexa::VStream* out, VDBRecord_dbqz& record);
// The server's side of a save: the subtables of the record become what the client sent (listed
// subrecords changed or added, stored ones not listed deleted); false, with nothing changed in a
// subtable whose list is wrong, when the body is not subrecords of the record's subtables.
bool ApplySubrecords(nexa::VStream* in, VDBRecord_dbqz& record);
