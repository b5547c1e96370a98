#pragma once
// The engine's errors: component 'dbmg' in the high 32 bits, the number below. This is the one
// table of engine error numbers; callers test the numbers by name.
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {

constexpr OsType kCOMPONENT_DBMG = MakeOsType('d', 'b', 'm', 'g');

enum DBQzErrorNumber : sLONG {
  kDBErr_Internal = 1001,             // SQLite failed in a way the engine did not expect
  kDBErr_FileNotFound = 1004,         // the structure or data file does not exist
  kDBErr_CannotCreateFile = 1005,     // the file exists already or cannot be made
  kDBErr_BaseClosed = 1006,           // the base was closed; its objects answer nothing more
  kDBErr_InvalidArgument = 1007,      // a null object, a number out of range, a bad kind
  kDBErr_DataNotWritable = 1011,      // the data file cannot be opened for writing
  kDBErr_FileInUse = 1014,            // another process has the data file open
  kDBErr_BadDefinition = 1016,        // an element of a structure definition cannot be made
  kDBErr_NoDataFile = 1017,           // the base has no data file open
  kDBErr_InvalidFieldName = 1022,
  kDBErr_StructureNotWritable = 1024, // the structure file cannot be opened for writing
  kDBErr_DiskFull = 1046,
  kDBErr_Busy = 1050,                 // another context kept the data file busy past the time-out
  kDBErr_DuplicateFieldName = 1053,
  kDBErr_RecordLocked = 1066,         // the record is locked by another context
  kDBErr_NotStreamable = 1091,        // the operation or object cannot be carried in a stream
  kDBErr_Interrupted = 1093,          // the caller's progress indicator stopped the operation
  kDBErr_InvalidTableName = 1095,
  kDBErr_DuplicateKey = 1115,         // a unique index already holds the value
  kDBErr_RecordDeleted = 1120,        // the record was deleted since it was loaded
  kDBErr_IntegrityReject = 1121,      // a relation refuses the deletion: related records exist
  kDBErr_WrongStructure = 1146,       // the data file belongs to another structure
  kDBErr_FieldsDoNotMatch = 1147,     // a table or field number names another one in the data file
  kDBErr_DataReadOnly = 1153,         // the data file or the record is read-only
  kDBErr_TableCheck = 1161,           // the verification found a damaged record in a table
  kDBErr_NoSuchTable = 1169,
  kDBErr_NoSuchField = 1170,
  kDBErr_DamagedDataFile = 1173,      // the data file is not a database of ours or is damaged
  kDBErr_JournalNotFound = 1177,      // the journal the data file names does not exist
  kDBErr_JournalAhead = 1178,         // the journal holds operations the data file has not got
  kDBErr_JournalOfOtherData = 1179,   // the journal belongs to other data, or is not a journal
  kDBErr_ValueConversion = 1181,      // a value cannot be converted to the field's kind
  kDBErr_DuplicateTableName = 1227,
  kDBErr_NoTransaction = 1230,        // validate or cancel without a transaction
  kDBErr_InvalidQuery = 1240,         // unbalanced parentheses, missing operand or operator
  kDBErr_TriggerRefused = 1250,       // the trigger manager refused the operation
  kDBErr_StructureLocked = 1260,      // a design lock of another context covers the object
  kDBErr_NoSuchRelation = 1270,
  kDBErr_NoSuchIndex = 1271,
  kDBErr_DuplicateUUID = 1280,        // a definition uses one UUID twice
  kDBErr_JournalBehind = 1287,        // the data file changed past its journal: a new one is needed
  kDBErr_JournalInUse = 1288,         // another data file has the journal open to write to it
};

constexpr VError MakeDBError(sLONG number) { return MakeVError(kCOMPONENT_DBMG, number); }
constexpr bool IsDBError(VError err, sLONG number) { return err == MakeDBError(number); }

// English text of an engine error number, for logs; "engine error" for an unknown number.
const char* GetDBErrorText(sLONG number);

// Where a write found no room, for a disk-full error's text: "the volume of FOLDER is full (N
// bytes free)", FOLDER the one `path` lies in; without the figure when the system cannot tell.
std::string DescribeFullVolume(const std::string& path);

}  // namespace nexa
