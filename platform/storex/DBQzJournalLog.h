#pragma once
// The operations of a journal file, after its header (DBQzJournal.h): one record per committed
// write transaction of the data file, appended and flushed to disk before the data file commits.
//
// Record, little-endian: payload length (32-bit), kind (32-bit), operation number (64-bit), the
// payload, CRC32C of everything before it (32-bit). Operation numbers count up by one over the
// life of the data file; the data file keeps the number of the last one it holds, so that a
// journal integrated twice adds nothing the second time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/storex/DBQzUUID.h"

struct sqlite3;

namespace nexa {

// The engine error of a journal that fails its checks inside (DBQzErrors.h gives the others).
constexpr sLONG kDBErr_JournalDamaged = 1180;

constexpr uLONG kDBQzJournalChangeset = 1;  // the rows one transaction changed (SQLite changeset)
// The same, after when, by which process and for which user it was committed: time (64-bit,
// milliseconds since 1970 UTC), process number (64-bit), user name length (32-bit) and its UTF-8
// bytes, then the changeset. A journal may hold records of both kinds.
constexpr uLONG kDBQzJournalStampedChangeset = 2;
constexpr size_t kDBQzJournalRecordOverhead = 20;
constexpr uLONG kDBQzJournalMaxPayload = 1u << 30;

struct DBQzJournalRecord {
  uLONG kind = 0;
  sLONG8 operation = 0;
  std::vector<uBYTE> payload;
};

uLONG DBQzCRC32C(const void* data, size_t size, uLONG crc = 0);

// Who committed a record and when; zeros and no user for a record of the first kind.
struct DBQzJournalStamp {
  sLONG8 time = 0;  // milliseconds since 1970 UTC
  sLONG8 process = 0;
  std::string user;
};
bool DBQzIsChangesetRecord(uLONG kind);
std::vector<uBYTE> DBQzMakeStampedPayload(const DBQzJournalStamp& stamp, const std::vector<uBYTE>& changes);
// The stamp and changeset of a record of either changeset kind; false for another kind or a
// stamp that runs past the payload.
bool DBQzSplitJournalRecord(const DBQzJournalRecord& record, DBQzJournalStamp& outStamp, std::vector<uBYTE>& outChanges);

// Where a journal stops checking: the record's place in the file (from 1) and its file offset
// (0 when not known).
struct DBQzJournalDamage {
  sLONG8 record = 0;
  sLONG8 offset = 0;
  std::string Describe(const std::string& path) const;
};

// The records of a journal file that read whole and check; *outGoodEnd the file offset after the
// last of them. A crash while appending leaves at most one torn record at the end, which is left
// out; a record that fails its checks with more after it is damage: kDBErr_JournalDamaged, with
// *outDamage saying where, and none of the records is given. Other errors when the file cannot be
// read or is not a journal.
// `progress`, when given, hears the bytes read and the file's size as the records are read;
// answering false stops the reading with VE_USER_ABORTED (VProgressIndicator.h) and no record.
using DBQzJournalReadProgress = std::function<bool(sLONG8 read, sLONG8 size)>;
VError DBQzReadJournalRecords(const std::string& path, std::vector<DBQzJournalRecord>* outRecords,
                              sLONG8* outGoodEnd, sLONG8* outLastOperation, DBQzJournalDamage* outDamage = nullptr,
                              const DBQzJournalReadProgress& progress = {});

// What the last integration refused on this thread said of the journal (where it is damaged,
// what it lacks); empty when it said nothing. Taking it clears it.
std::string DBQzTakeJournalProblem();
void DBQzSetJournalProblem(const std::string& problem);

// The right to write a journal file, held by one data file at a time: an open-file-description
// lock against other processes, and within this process a registry of the journals held, so that
// the data file holding it may take it again (its writer reopened) while another is refused
// (kDBErr_JournalInUse). `holder` names the data file; released when the last handle goes.
class DBQzJournalLock {
 public:
  static VError Acquire(const std::string& path, const void* holder, std::shared_ptr<DBQzJournalLock>& out);
  ~DBQzJournalLock();
  DBQzJournalLock(const DBQzJournalLock&) = delete;
  DBQzJournalLock& operator=(const DBQzJournalLock&) = delete;

 private:
  DBQzJournalLock() = default;
  int fFD = -1;
  uLONG8 fDevice = 0, fInode = 0;
};

// Appends records to a journal file. Open cuts a torn tail and refuses a damaged journal (nothing
// of it is cut). The writer holds the journal's lock (DBQzJournalLock) while it is open: another
// data file, here or in another process, cannot open it meanwhile. With `writers` given, a journal
// whose header names a writer other than these is refused (kDBErr_JournalOfOtherData).
class DBQzJournalWriter {
 public:
  ~DBQzJournalWriter();
  VError Open(const std::string& path, const void* holder = nullptr, const std::vector<DBQzUUID>* writers = nullptr);
  void Close();
  bool IsOpen() const { return fFD >= 0; }
  const std::string& GetPath() const { return fPath; }
  // The last operation number the file holds (its header's count when it holds none).
  sLONG8 GetLastOperation() const { return fLast; }
  // Written and flushed to disk, or nothing of it is left in the file. Refused
  // (kDBErr_JournalOfOtherData) when another data file has named itself the journal's writer
  // since it was opened.
  VError Append(uLONG kind, sLONG8 operation, const void* payload, size_t size);
  // Takes the last record appended back out (its transaction did not commit).
  VError DropLast();

 private:
  int fFD = -1;
  std::string fPath;
  sLONG8 fEnd = 0;
  sLONG8 fLast = 0;
  sLONG8 fPreviousEnd = 0;
  sLONG8 fPreviousLast = 0;
  bool fNamesWriter = false;  // the header holds a writer (version 2)
  uBYTE fWriter[16] = {};
  std::shared_ptr<DBQzJournalLock> fLock;
};

// The rows changed on a connection from its creation on (a SQLite session over every table).
class DBQzChangeCapture {
 public:
  static std::unique_ptr<DBQzChangeCapture> Start(sqlite3* db);
  ~DBQzChangeCapture();
  bool IsEmpty() const;
  VError GetChanges(std::vector<uBYTE>& out) const;

 private:
  DBQzChangeCapture() = default;
  void* fSession = nullptr;
};

// Applies one record's changes on a connection (inside the caller's transaction): rows found
// changed or present take the journal's values, rows already gone stay gone.
VError DBQzApplyChanges(sqlite3* db, const std::vector<uBYTE>& changes);

// Whether the bytes are a changeset of the session extension's own form, each change holding the
// values its kind needs (what DBQzApplyChanges checks before it applies them).
bool DBQzChangesetIsWhole(const std::vector<uBYTE>& bytes);
// The data tables' rows of a changeset ("t" and the table's number) are the ones the journal's
// readers list; the engine's own tables are kept up with them.
bool DBQzIsListedChangeTable(const char* name, sLONG* outTable = nullptr);
// The changeset with only its first `keep` listed row changes (every change of the engine's own
// tables stays); false when the bytes are not a whole changeset.
bool DBQzKeepFirstChanges(const std::vector<uBYTE>& changes, sLONG8 keep, std::vector<uBYTE>& out);

}  // namespace nexa
