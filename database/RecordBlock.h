#pragma once
// The current record of a table context as a memory block and back, for records sent through a
// document or a channel and for plug-ins. The block, in the byte order of the machine that wrote
// it: a 16-bit version (2; 512 when read on a machine of the other order), then for each field
// with a non-null value in increasing field number the field number (16 bits) and the value as
// VStream::PutValue writes it (kind, null flag, the value's form), then a 16-bit 0.
#include "platform/fundus/Kernel.h"
#include "runtime/LegacyHandles.h"

class VDBTableContext;

enum : nexa::sLONG {
  kRecordBlock_CannotWrite = -3,  // no current record, or the block could not be written
  kRecordBlock_CannotRead = -4,   // no engine record, or a block that cannot be read
};

// The field type reported when no field refused its value.
constexpr uint8_t kRecordBlock_NoFieldType = 12;

// A new block (the caller disposes it) in *outHandle, or null with -3. Fields whose values a
// block cannot carry (subtables, pictures) or that cannot be read are left out.
nexa::sLONG RecordToHandle(VDBTableContext* context, Handle* outHandle);

// Fills a record from a block of `length` bytes: a new record of the table with `create`, else the
// current one. When the record was filled it becomes the context's current record. Values of
// fields the table no longer has are skipped; a block of an unknown version fills nothing. A
// field that refuses its value stops the reading: its record code is answered and its language
// type is put in *outFieldType (12 otherwise). Records of the legacy format (versions 1 and 256)
// are not read here: -4.
nexa::sLONG RecordFromHandle(VDBTableContext* context, Handle handle, nexa::sLONG length, bool create,
                             uint8_t* outFieldType);
