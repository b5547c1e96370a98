// A journal file beside a data file: its header and records as the engine checks them (a torn
// tail, damage inside, numbers out of order), each changeset applied to a data file in one
// transaction, and the journal opened for appending (a torn tail cut, damage refused). When the
// first byte is odd the records' checksums are made right first, as anyone writing a journal
// can: the changesets behind them are read then, not only the checksums.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzDataFiles.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalLog.h"
#include "platform/storex/DBQzJournalReader.h"

namespace {

namespace fs = std::filesystem;

// The scratch folder of the run: the structure, a data file of it as it was made, and the
// copy each input is integrated into.
struct JournalFuzzFiles {
  fs::path folder, structure, pristine, data, journal;
  nexa::VRefPtr<nexa::CDBQzBase> base;
};

// Kept for the whole run (never destroyed: the engine outlives no static).
JournalFuzzFiles& JournalFiles() {
  static JournalFuzzFiles* files = new JournalFuzzFiles;
  return *files;
}

// The checksum of each whole record set to what its bytes give.
void MendJournalChecksums(std::vector<uint8_t>& bytes) {
  auto le32 = [&bytes](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
  };
  const size_t header = bytes.size() > 4 && bytes[4] == 1 ? nexa::kDBQzJournalHeaderSizeV1 : nexa::kDBQzJournalHeaderSize;
  for (size_t at = header; at + nexa::kDBQzJournalRecordOverhead <= bytes.size();) {
    const size_t payload = le32(at), end = at + 16 + payload;
    if (payload > bytes.size() || end + 4 > bytes.size()) break;
    const uint32_t crc = nexa::DBQzCRC32C(bytes.data() + at, end - at);
    for (int i = 0; i < 4; ++i) bytes[end + size_t(i)] = uint8_t(crc >> (8 * i));
    at = end + 4;
  }
}

}  // namespace

QZ_FUZZ_SETUP(journal) {
  using namespace nexa;
  JournalFuzzFiles& files = JournalFiles();
  files.folder = QzFuzzScratchPath("journal");
  fs::create_directories(files.folder);
  files.structure = files.folder / "j.QZB";
  files.pristine = files.folder / "pristine.QZD";
  files.data = files.folder / "j.QZD";
  files.journal = files.folder / "j.journal";
  VError err = VE_OK;
  files.base = CDBQzManager::RetainManager()->CreateBase(files.structure.string(), DBQzBaseOptions(), err);
  if (!files.base) std::abort();
  if (files.base->CreateTable(QzFuzzJournalTable(), nullptr) != VE_OK || files.base->CreateDataFile(files.pristine.string()) != VE_OK ||
      files.base->CloseDataFile() != VE_OK)
    std::abort();
}

QZ_FUZZ_TARGET(journal) {
  using namespace nexa;
  if (size < 1 || size > 1 << 20) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 1) MendJournalChecksums(bytes);
  JournalFuzzFiles& files = JournalFiles();
  std::error_code ec;
  fs::copy_file(files.pristine, files.data, fs::copy_options::overwrite_existing, ec);
  std::ofstream(files.journal, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  DBQzJournalHeader header;
  DBQzReadJournalHeader(files.journal.string(), header);
  if (files.base->OpenDataFile(files.data.string(), true) == VE_OK) {
    DBQzOpenJournal(*files.base, files.journal.string(), header.dataLink, false);
    sLONG8 count = 0;
    files.base->IntegrateJournal(files.journal.string(), 0, 0, &count);
    DBQzTakeJournalProblem();
    files.base->CloseDataFile();
  }
  {
    // The maintenance tools' listing: every operation of every record, and a partial integration's cut.
    DBQzJournalReader reader;
    sLONG8 count = 0;
    if (reader.Open(files.journal.string(), &count) == VE_OK) {
      DBQzJournalOperation op;
      for (sLONG8 n = 1; n <= count && n <= 4096; ++n) reader.GetOperation(n, op);
    }
    std::vector<DBQzJournalRecord> records;
    if (DBQzReadJournalRecords(files.journal.string(), &records, nullptr, nullptr) == VE_OK) {
      for (const DBQzJournalRecord& record : records) {
        DBQzJournalStamp stamp;
        std::vector<uBYTE> changes, kept;
        if (DBQzSplitJournalRecord(record, stamp, changes)) DBQzKeepFirstChanges(changes, 1, kept);
      }
    }
    DBQzTakeJournalProblem();
  }
  {
    DBQzJournalWriter writer;
    if (writer.Open(files.journal.string()) == VE_OK) writer.Append(kDBQzJournalChangeset, writer.GetLastOperation() + 1, "x", 1);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(files.data.string() + suffix, ec);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
