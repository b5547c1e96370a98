#pragma once
// What the engine's maintenance operations call back while they check, copy or repair a data
// file: problems found, progress through each step, and the step's title. Every answer other
// than 0 asks the operation to stop; the operation then answers that value as its error.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VString;
class VValueBag;
}  // namespace nexa

// Problem bags carry "ProblemType", "ErrorNumber", "ErrorLevel" (longints), "ErrorText" and
// "ProblemTypeText" (texts whose "{Name}" placeholders are filled from the bag's attributes).
class IDBQz_DataToolsIntf {
 public:
  virtual ~IDBQz_DataToolsIntf() = default;
  virtual nexa::sLONG8 AddProblem(const nexa::VValueBag& problem) = 0;
  virtual nexa::sLONG8 OpenProgression(const nexa::VString& title) = 0;
  virtual nexa::sLONG8 CloseProgression() = 0;
  virtual nexa::sLONG8 Progress(nexa::sLONG8 current, nexa::sLONG8 total) = 0;
  virtual nexa::sLONG8 SetProgressionTitle(const nexa::VString& title) = 0;
};

// Kinds of problem the maintenance object reports ("ProblemType").
enum DataToolProblemType : nexa::sLONG {
  kProblemDataSegment = 1,  // SQLite's own integrity check of the file
  kProblemStructure = 2,    // a table, column or index of the structure missing from the file
  kProblemRecord = 3,       // a stored value that does not fit its field
  kProblemIndex = 4,        // an index that does not match its table
  kProblemSubrecord = 5,    // a subrecord whose parent record does not exist
  kProblemBlob = 6,         // a picture, BLOB or UUID value that cannot be read as one
  kProblemRecordLost = 7,   // a repair could not carry the record into the new file
};

// "ErrorNumber" of the problems, by what was found.
enum DataToolProblemNumber : nexa::sLONG {
  kCheckIntegrity = 1,
  kCheckMissingTable = 2,
  kCheckMissingColumn = 3,
  kCheckMissingIndex = 4,
  kCheckWrongKind = 5,
  kCheckTooLong = 6,
  kCheckOutOfRange = 7,
  kCheckOrphanSubrecord = 8,
  kCheckBadUUID = 9,
  kCheckIndexCount = 10,
  kCheckDuplicateKey = 11,
  kCheckUnreadable = 12,
  kCheckOtherStructure = 13,
  kCheckSequenceBehind = 14,
};

// "ErrorLevel": 3 is a warning; 1 and 2 are errors (a repair takes 2 as 3).
enum DataToolProblemLevel : nexa::sLONG { kLevelError = 1, kLevelSerious = 2, kLevelWarning = 3 };
