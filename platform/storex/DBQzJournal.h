#pragma once
// The journal of a data file: a file beside the data that the engine names in the data file's
// information bag (element "journal_file": "filepath", "datalink", "operation_count", the number
// of journaled operations the data holds, and "datafile", the data file that writes to it). A
// path that begins with "." is relative to the data file's folder; a journal in the data file's
// folder is named so, so that the two move together.
//
// A copy of a data file names the same journal as its original: it may integrate what it lacks
// from it, but only the data file named "datafile" writes to it (a data file that moved takes it
// over when its original is no longer there).
//
// Journal file, little-endian:
//   0  'Q' 'Z' 'J' 'L'         8  data link UUID (16 bytes)
//   4  format version (1)      24 number of operations (64-bit)
// The operations follow the header.
#include <string>

#include "platform/storex/CDBQzBase.h"

namespace nexa {

constexpr size_t kDBQzJournalHeaderSize = 32;
constexpr uLONG kDBQzJournalVersion = 1;

struct DBQzJournalHeader {
  DBQzUUID dataLink;
  sLONG8 operationCount = 0;
};

// The journal the data file names, its path made whole against the data folder; an empty path
// when the data file has none.
VError DBQzGetDataJournal(const CDBQzBase& base, const std::string& dataFolder, std::string& outPath,
                          DBQzUUID& outUUID);
// Where the data file's journal is, and whether this data file is the one that writes to it.
struct DBQzJournalPlace {
  std::string path;   // made whole; empty when the data file names none
  DBQzUUID link;
  std::string owner;  // the data file that writes to it
  bool owned = true;
};
// A relative path is looked for beside the data file, then beside the data file that owns it.
VError DBQzLocateDataJournal(const CDBQzBase& base, DBQzJournalPlace& out);

// Names the data file's journal, with the data file as its writer; an empty path names none (the
// data file works without one).
VError DBQzSetDataJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid);

// A new journal file for the data file (written to a temporary file, then renamed), named as its
// journal: a new data link, and the data's operation count.
VError DBQzCreateJournal(CDBQzBase& base, const std::string& path);

// Checks the journal against the data file: kDBErr_JournalNotFound when the file is missing,
// kDBErr_JournalOfOtherData when it is not a journal or its data link differs, kDBErr_JournalAhead
// when it holds operations the data has not got, kDBErr_JournalBehind when the data holds more
// than it. When the journal fits and take is set, it becomes the data file's journal, unless it is
// another data file's (DBQzLocateDataJournal): then kDBErr_JournalOfOtherData, the journal left as
// it is.
VError DBQzOpenJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid, bool take);

VError DBQzReadJournalHeader(const std::string& path, DBQzJournalHeader& out);
VError DBQzWriteJournalHeader(const std::string& path, const DBQzJournalHeader& header);

}  // namespace nexa
