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
// The journal also names its writer: an identity the data file takes each time it becomes the
// journal's writer ("writer" in the element), so that of two data files that both name it as
// theirs (a data file moved away, its journal taken over, and an older copy put back where it
// was), only the one that took it last writes to it; the other one is a copy. The writer checks
// before every append that no other data file has taken the journal since it opened it.
//
// Journal file, little-endian:
//   0  'Q' 'Z' 'J' 'L'         8  data link UUID (16 bytes)
//   4  format version (2)      24 number of operations (64-bit)
//  32  writer UUID (16 bytes; zero: none named yet)
// The operations follow the header. A journal of version 1 has no writer (its header ends at
// 32): it is read as it is, and rewritten in version 2 before a data file writes to it.
#include <string>
#include <vector>

#include "platform/storex/CDBQzBase.h"

namespace nexa {

constexpr size_t kDBQzJournalHeaderSize = 48;
constexpr size_t kDBQzJournalHeaderSizeV1 = 32;
constexpr uLONG kDBQzJournalVersion = 2;

struct DBQzJournalHeader {
  DBQzUUID dataLink;
  sLONG8 operationCount = 0;
  DBQzUUID writer;                       // nil in a journal of version 1
  size_t size = kDBQzJournalHeaderSize;  // where the operations begin (read from the file)
};

// The journal the data file names, its path made whole against the data folder; an empty path
// when the data file has none.
VError DBQzGetDataJournal(const CDBQzBase& base, const std::string& dataFolder, std::string& outPath,
                          DBQzUUID& outUUID);
// The journal a data file's information bag names ("journal_file", "filepath"), a relative path
// made whole against `dataFolder`; empty when it names none.
std::string DBQzJournalNamedIn(const DBQzBag& info, const std::string& dataFolder);
// Where the data file's journal is, and whether this data file is the one that writes to it.
struct DBQzJournalPlace {
  std::string path;   // made whole; empty when the data file names none
  DBQzUUID link;
  std::string owner;  // the data file that writes to it
  bool owned = true;
};
// A relative path is looked for beside the data file, then beside the data file that owns it.
VError DBQzLocateDataJournal(const CDBQzBase& base, DBQzJournalPlace& out);
// Whether `path` is the journal the data file names while another data file writes to it; where
// the data file's journal is goes to *outPlace.
bool DBQzIsOtherDataJournal(const CDBQzBase& base, const std::string& path, DBQzJournalPlace* outPlace = nullptr);
// The identities the data file may find named in its journal: its own, and one it was naming
// when the program stopped.
std::vector<DBQzUUID> DBQzDataJournalWriters(const CDBQzBase& base);

// Names the data file's journal, with the data file as its writer; an empty path names none (the
// data file works without one).
VError DBQzSetDataJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid);

// A new journal file for the data file (written to a temporary file, then renamed), named as its
// journal: a new data link, and the data's operation count.
// Without `replace`, a file already at the path is left alone and the creation fails.
VError DBQzCreateJournal(CDBQzBase& base, const std::string& path, bool replace = true);

// The identity the data file writes its journal with, made and kept in the data file when it has
// none yet (a data file of the first format).
VError DBQzDataJournalWriter(CDBQzBase& base, DBQzUUID& out);

// Checks the journal against the data file: kDBErr_JournalNotFound when the file is missing,
// kDBErr_JournalOfOtherData when it is not a journal or its data link differs, kDBErr_JournalAhead
// when it holds operations the data has not got, kDBErr_JournalBehind when the data holds more
// than it. When the journal fits and take is set, it becomes the data file's journal, unless it is
// another data file's (DBQzLocateDataJournal): then kDBErr_JournalOfOtherData, the journal left as
// it is.
VError DBQzOpenJournal(CDBQzBase& base, const std::string& path, const DBQzUUID& uuid, bool take);

VError DBQzReadJournalHeader(const std::string& path, DBQzJournalHeader& out);
VError DBQzReadJournalHeader(int fd, DBQzJournalHeader& out);
// A new journal file of the current version holding no operation (a temporary file synced, then
// renamed, the folder synced); without `replace`, only when the name is free.
VError DBQzWriteJournalHeader(const std::string& path, const DBQzJournalHeader& header, bool replace = true);
// Names `writer` in the journal's header, in place and synced; a journal of version 1 is left as
// it is (*outNamed false).
// Refused (kDBErr_JournalInUse) while a data file other than `holder` has the journal open.
VError DBQzNameJournalWriter(const std::string& path, const DBQzUUID& writer, bool* outNamed, const void* holder = nullptr);
// A journal of version 1 rewritten in the current version with `writer` named, its records kept
// byte for byte (a temporary file synced, then renamed, the folder synced); any other journal is
// left as it is. Refused (kDBErr_JournalInUse) while a data file other than `holder` has it open.
VError DBQzUpgradeJournal(const std::string& path, const DBQzUUID& writer, const void* holder);

}  // namespace nexa
