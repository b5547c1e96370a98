#pragma once
// Which journal file a data file uses, as its extra properties (element "journal_file") record
// it: the file chosen for the next open ("next_filepath"), the journal's number in the sequence
// of journals of the data file ("sequence_number") and whether journaling was stopped.
#include <string>

#include "platform/fundus/VString.h"

class VQzDatabase;
namespace nexa {
class CDBQzBase;
}

// The recorded next journal file; false when the data file has no extra properties or none.
bool GetNextJournalPath(const nexa::CDBQzBase& engine, std::string& outPath);
bool GetNextJournalPath(VQzDatabase* database, nexa::VString& outPath);
void SetNextJournalPath(VQzDatabase& database, const nexa::VString& path);
void ClearNextJournalPath(nexa::CDBQzBase& engine);
void ClearNextJournalPath(VQzDatabase& database);
// Records the path as the next journal when it differs from the current one or when a next one
// is already recorded; an empty path clears it.
void ChooseNextJournalPath(VQzDatabase* database, const nexa::VString& path);
// Kind 1 and the next path when one is recorded, else kind 0 and the current journal (-1 and an
// empty path when there is none, or without a database).
void GetJournalPathAndKind(VQzDatabase* database, nexa::VString& outPath, nexa::sLONG& outKind);
// 0 and false when the data file records none.
bool GetJournalSequenceNumber(const nexa::CDBQzBase& engine, nexa::sLONG& outNumber);
bool GetJournalSequenceNumber(VQzDatabase* database, nexa::sLONG& outNumber);
// The data file uses no journal file any more, and the structure records journaling as stopped.
nexa::VError StopJournal(VQzDatabase& database);
