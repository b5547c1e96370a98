#pragma once
// The operations of a journal file as the maintenance tools list them: each record (one committed
// transaction, DBQzJournalLog.h) gives a transaction start, one creation, modification or deletion
// per row it changed in a data table, and a commit. Operations are numbered from 1 in the file.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"

namespace nexa {

class VProgressIndicator;

enum DBQzJournalOperationKind : sLONG {
  kDBQzJournalOpUnknown = 0,  // a record of a kind this reader does not know
  kDBQzJournalOpCreate = 1,
  kDBQzJournalOpModify = 2,
  kDBQzJournalOpDelete = 3,
  kDBQzJournalOpStartTransaction = 4,
  kDBQzJournalOpCommit = 5,
};

struct DBQzJournalOperation {
  sLONG kind = kDBQzJournalOpUnknown;
  sLONG8 number = 0;       // in the file, from 1
  sLONG8 transaction = 0;  // the record's operation number (DBQzJournalLog.h), over the data file's life
  // Rows of the transaction before this operation, itself included: what integrating up to it
  // applies of its record (CDBQzBase::IntegrateJournal's lastChanges). -1 for the commit (and a
  // record of an unknown kind): the whole record, with the changes it made but does not list.
  sLONG8 rowsThrough = 0;
  bool stamped = false;  // time, process and user known
  sLONG8 time = 0;       // milliseconds since 1970 UTC
  sLONG8 process = 0;
  std::string user;
  sLONG table = 0;  // 0: none (transaction start and commit)
  sLONG8 size = 0;  // bytes of the row's change; for a start or commit, the whole changeset's
  // The row's values after the change (before it, for a deletion), its key left out; an absent
  // one is a column the change left as it was.
  std::vector<std::optional<std::string>> values;
  std::vector<std::string> primaryKey;
};

class DBQzJournalReader {
 public:
  DBQzJournalReader();
  ~DBQzJournalReader();
  DBQzJournalReader(const DBQzJournalReader&) = delete;
  DBQzJournalReader& operator=(const DBQzJournalReader&) = delete;

  // Reads and checks every record (DBQzReadJournalRecords; a damaged journal or changeset gives
  // kDBErr_JournalDamaged and nothing); the progress, when given, runs over the file's reading
  // then the records' decoding in one session, and a stop asked there gives VE_USER_ABORTED
  // (VProgressIndicator.h).
  VError Open(const std::string& path, sLONG8* outCount, VProgressIndicator* progress = nullptr);
  void Close();
  bool IsOpen() const;
  sLONG8 CountOperations() const;
  const DBQzJournalHeader& GetHeader() const;
  // Operation `number` (from 1); kDBErr_InvalidArgument outside the journal. Reading in order
  // decodes each record once.
  VError GetOperation(sLONG8 number, DBQzJournalOperation& out);

 private:
  struct Data;
  std::unique_ptr<Data> fData;
};

}  // namespace nexa
