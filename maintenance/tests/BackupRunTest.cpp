// Backups of a live data file, restored and brought forward with the journals: for every way of
// writing the archives the result equals the data as it stands; a process killed at any step of
// a backup or restore leaves the database and the archives sound.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/base/VQzDialogResponder.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupDialogs.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VMaintenanceCenterLink.h"
#include "maintenance/VJournalFileSelection.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "maintenance/center/VDataSwap.h"
#include "maintenance/center/VJournalBrowser.h"
#include "maintenance/center/VRollback.h"
#include "maintenance/tests/SmallVolume.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalReader.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResFile.h"
#include "resources/CPseudoResManager.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;
using storex_test::DataRows;

class BackupRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qzbackupXXXXXX").string();
    fRoot = ::mkdtemp(pattern.data());
    fs::create_directories(fRoot / "app" / "Invoices.ExternalData");
    std::ofstream(fRoot / "app" / "Invoices.ExternalData" / "scan.bin") << std::string(5000, 'z');
    fStructure = (fRoot / "app" / "Invoices.QZB").string();
    fData = (fRoot / "app" / "Invoices.data").string();
    fJournal = (JournalFolder() / "Invoices.journal").string();
    VError err;
    fBase = CDBQzManager::RetainManager()->CreateBase(fStructure, DBQzBaseOptions(), err);
    ASSERT_EQ(err, VE_OK);
    DBQzTableDefinition table;
    table.name = VString("Invoice");
    for (auto [name, kind] : {std::pair{"number", DB_LONG8}, {"customer", DB_TEXT}, {"scan", DB_BLOB}, {"logo", DB_PICTURE}}) {
      DBQzFieldDefinition field;
      field.name = VString(name);
      field.kind = kind;
      table.fields.push_back(field);
    }
    ASSERT_EQ(fBase->CreateTable(table, nullptr), VE_OK);
    ASSERT_EQ(fBase->CreateDataFile(fData), VE_OK);
    ASSERT_EQ(DBQzCreateJournal(*fBase, fJournal), VE_OK);
    Open();
    fSettings.SetDefaults((fRoot / "app").string());
    fSettings.destinationFolder = (fRoot / "backups").string();
    fSettings.keepSetsEnabled = false;
  }
  void TearDown() override {
    Close();
    fs::remove_all(fRoot);
  }
  // Where the journal is made.
  virtual fs::path JournalFolder() { return fRoot / "app"; }
  void Open() {
    if (!fBase) {
      VError err;
      fBase = CDBQzManager::RetainManager()->OpenBase(fStructure, true, err);
      ASSERT_EQ(fBase->OpenDataFile(fData, true), VE_OK);
      ASSERT_EQ(fBase->AttachJournal(fJournal), VE_OK);
    }
    fContext = CDBQzManager::RetainManager()->NewContext();
    fBC = fContext->RetainBaseContext(fBase.Get());
  }
  void Close() {
    fBC = nullptr;
    fContext = nullptr;
    if (fBase) fBase->Close();
    fBase = nullptr;
  }
  void Fill(sLONG from, sLONG count, size_t scanBytes = 400) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(1);
    ASSERT_EQ(fBC->StartTransaction(), VE_OK);
    for (sLONG i = from; i < from + count; ++i) {
      VError err;
      VRefPtr<CDBQzRecord> record = table->NewRecord(fBC.Get(), err);
      std::vector<uBYTE> scan(scanBytes + size_t(i % 97)), logo(scanBytes / 8 + 8, uBYTE(i));
      for (size_t b = 0; b < scan.size(); ++b) scan[b] = uBYTE(b * 31 + size_t(i));
      record->SetFieldValue(1, DBQzValue::Integer(i));
      record->SetFieldValue(2, DBQzValue::String(VString(("customer " + std::to_string(i % 13)).c_str())));
      record->SetFieldValue(3, DBQzValue::Bytes(scan));
      record->SetFieldValue(4, DBQzValue::Bytes(logo));
      ASSERT_EQ(record->Save(), VE_OK);
    }
    ASSERT_EQ(fBC->ValidateTransaction(), VE_OK);
  }
  // Bytes no compression makes smaller, in the external data folder: in the archive, not the journal.
  void AddExternalNoise(size_t bytes) {
    std::string noise(bytes, '\0');
    uLONG seed = 12345;
    for (char& b : noise) b = char((seed = seed * 1103515245 + 12345) >> 16);
    std::ofstream(fRoot / "app" / "Invoices.ExternalData" / "noise.bin", std::ios::binary) << noise;
  }
  // Three operations: a record deleted, one changed.
  void Change(sLONG deleted = 2, sLONG changed = 4) {
    VRefPtr<CDBQzTable> table = fBase->RetainTable(1);
    ASSERT_EQ(table->DeleteRecord(deleted, fBC.Get()), VE_OK);
    VError err;
    VRefPtr<CDBQzRecord> record = table->LoadRecord(changed, true, fBC.Get(), err);
    ASSERT_TRUE(record);
    record->SetFieldValue(2, DBQzValue::String(VString("changed")));
    ASSERT_EQ(record->Save(), VE_OK);
  }
  sWORD Backup(VBackupRunResult* result = nullptr, const VBackupRunHooks* hooks = nullptr) {
    VBackupJournal journal((fRoot / "app" / "Logs" / "Journal.txt").string());
    return RunBackup(*fBase, fStructure, (fRoot / "app" / "Preferences" / "Backup" / "Backup.xml").string(), fSettings,
                     &journal, result, hooks);
  }
  std::string JournalText() {
    std::ifstream log(fRoot / "app" / "Logs" / "Journal.txt");
    return std::string((std::istreambuf_iterator<char>(log)), {});
  }
  // Restores the archive and integrates the journals in order: the restored data file's rows.
  std::string RestoreAndIntegrate(const std::string& archive, const std::vector<std::string>& journals,
                                  std::vector<sLONG8>* counts = nullptr) {
    fs::path into = fRoot / ("restored" + std::to_string(++fRestores));
    EXPECT_EQ(RestoreArchiveInto(archive, into.string()), VE_OK);
    VError err;
    VRefPtr<CDBQzBase> restored = CDBQzManager::RetainManager()->OpenBase((into / "Invoices.QZB").string(), true, err);
    EXPECT_TRUE(restored);
    if (!restored) return {};
    EXPECT_EQ(restored->OpenDataFile((into / "Invoices.data").string(), true), VE_OK);
    for (const std::string& journal : journals) {
      sLONG8 count = -1;
      EXPECT_EQ(IntegrateJournalFile(journal, *restored, 0, 0, &count), VE_OK) << journal;
      if (counts) counts->push_back(count);
    }
    restored->Close();
    std::string integrity;
    std::string rows = DataRows((into / "Invoices.data").string(), &integrity);
    EXPECT_EQ(integrity, "ok");
    return rows;
  }

  fs::path fRoot;
  std::string fStructure, fData, fJournal;
  VRefPtr<CDBQzBase> fBase;
  VRefPtr<CDBQzContext> fContext;
  VRefPtr<CDBQzBaseContext> fBC;
  VBackupSettings fSettings;
  int fRestores = 0;
};

TEST_F(BackupRunTest, EveryWayOfWritingRestoresTheChangedData) {
  struct Case {
    sLONG compression, redundancy, interlacing, segmentMB;
  };
  Fill(1, 100000, 0);  // many records, small BLOBs and pictures: the time goes to the records
  int n = 0;
  for (Case c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{2, 0, 0, 0}, Case{0, 32, 0, 0}, Case{1, 8, 16, 0},
                 Case{2, 16, 64, 0}, Case{0, 0, 32, 0}, Case{1, 32, 16, 1}, Case{2, 8, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.compression << "/" << c.redundancy << "/" << c.interlacing << "/" << c.segmentMB);
    fSettings.compression = c.compression;
    fSettings.redundancy = c.redundancy;
    fSettings.interlacing = c.interlacing;
    fSettings.segmentSizeMB = c.segmentMB;
    VBackupRunResult result;
    ASSERT_EQ(Backup(&result), kBackupOK);
    EXPECT_EQ(fs::path(result.archive).filename(), "Invoices[" + std::string(n + 1 < 10 ? "000" : "00") + std::to_string(n + 1) + "].QBK");
    ++n;
    Fill(1000 * n, 20);
    Change(n + 1, 100 + n);
    std::vector<sLONG8> counts;
    EXPECT_EQ(RestoreAndIntegrate(result.archive, {fJournal, fJournal}, &counts), DataRows(fData));
    EXPECT_EQ(counts, (std::vector<sLONG8>{3, 0}));  // twice adds nothing
  }
  EXPECT_EQ(fSettings.backupNumber, n);
}

// The archives take the data file's permissions, and what is restored from them takes theirs:
// a data file only its owner may read is not readable by everyone in its backup or restored.
TEST_F(BackupRunTest, ArchivesAndRestoredFilesKeepTheDataFilesPermissions) {
  Fill(1, 20);
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(fData, owner);
  VBackupRunResult first, second;
  ASSERT_EQ(Backup(&first), kBackupOK);
  Change();
  ASSERT_EQ(Backup(&second), kBackupOK);
  for (const std::string& archive : {second.archive, second.journalArchive}) {
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::mask, owner) << archive;
  }
  const fs::path into = fRoot / "restored";
  ASSERT_EQ(RestoreArchiveInto(second.archive, into.string()), VE_OK);
  for (const char* name : {"Invoices.QZB", "Invoices.data"})
    EXPECT_EQ(fs::status(into / name).permissions() & fs::perms::mask, owner) << name;
}

TEST_F(BackupRunTest, JournalArchivesCarryTheOperationsBetweenBackups) {
  Fill(1, 50);
  VBackupRunResult first, second;
  ASSERT_EQ(Backup(&first), kBackupOK);
  EXPECT_EQ(fs::path(first.journalArchive).filename(), "Invoices[0000].QBL");
  {
    VArchiveUnStreamWrapper reader;  // the journal under its own name
    reader.SetSourceFile(first.journalArchive);
    reader.SetDestinationFolder((fRoot / "look").string());
    ASSERT_EQ(reader.ProceedCatalog(), VE_OK);
    ASSERT_EQ(reader.GetCatalog().size(), 1u);
    EXPECT_EQ(reader.GetCatalog()[0].GetStoredPath(), "Invoices.journal");
  }
  Fill(100, 10);
  Change();
  ASSERT_EQ(Backup(&second), kBackupOK);
  EXPECT_EQ(fs::path(second.journalArchive).filename(), "Invoices[0001].QBL");
  Fill(200, 5);
  std::vector<sLONG8> counts;
  EXPECT_EQ(RestoreAndIntegrate(first.archive, {second.journalArchive, fJournal}, &counts), DataRows(fData));
  EXPECT_EQ(counts, (std::vector<sLONG8>{3, 1}));
  // The settings file keeps the numbering.
  VBackupSettings reread;
  ASSERT_EQ(LoadBackupSettingsFile((fRoot / "app" / "Preferences" / "Backup" / "Backup.xml").string(), fStructure, fData,
                                   reread),
            VE_OK);
  EXPECT_EQ(reread.backupNumber, 2);
  EXPECT_EQ(reread.lastBackupPath, second.archive);
}

TEST_F(BackupRunTest, KeepingSetsAndADamagedSettingsFile) {
  Fill(1, 10);
  fSettings.keepSetsEnabled = true;
  fSettings.keepSetsCount = 2;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Backup(), kBackupOK);
  EXPECT_FALSE(fs::exists(fRoot / "backups" / "Invoices[0001].QBK"));
  EXPECT_FALSE(fs::exists(fRoot / "backups" / "Invoices[0000].QBL"));
  EXPECT_TRUE(fs::exists(fRoot / "backups" / "Invoices[0003].QBK"));
  // Two kept: the last two, each with the journal archive that leads to it.
  EXPECT_TRUE(fs::exists(fRoot / "backups" / "Invoices[0002].QBK"));
  EXPECT_TRUE(fs::exists(fRoot / "backups" / "Invoices[0001].QBL"));
  // A settings file that does not parse neither resets the number nor lets an archive be replaced.
  std::string settings = (fRoot / "app" / "Preferences" / "Backup" / "Backup.xml").string();
  std::ofstream(settings, std::ios::trunc) << "<preferences><broken";
  VBackupSettings reread = fSettings;
  EXPECT_NE(LoadBackupSettingsFile(settings, fStructure, fData, reread), VE_OK);
  EXPECT_EQ(reread.backupNumber, 3);
  reread.backupNumber = 0;  // as if the count were lost
  fSettings = reread;
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  EXPECT_EQ(fs::path(result.archive).filename(), "Invoices[0004].QBK");
}

TEST_F(BackupRunTest, ADestinationThatCannotBeMadeFails) {
  std::ofstream(fRoot / "file") << "x";
  fSettings.destinationFolder = (fRoot / "file" / "sub").string();
  EXPECT_EQ(Backup(), kBackupNoDestination);
  EXPECT_EQ(GetBackupStatus(), kBackupNoDestination);
  std::ifstream log(fRoot / "app" / "Logs" / "Journal.txt");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("*** Full Backup aborted\r\nError reported : Destination folder can not be created : "), std::string::npos);
  EXPECT_FALSE(IsBackupFailureLasting());  // the folder may be mended before the retry
}

// A destination that takes no more (read-only, or its volume full) fails the backup with the
// cause named, and the last backup stays whole: that is not the database refusing a lock.
TEST_F(BackupRunTest, ADestinationThatCannotTakeTheBackupSaysWhyAndKeepsTheLastOne) {
  struct Case {
    const char* what;
    bool readOnly;
    const char* line;
  } cases[] = {
      {"read-only", true, "Error during Backup. The destination folder cannot be written : "},
      {"full", false, "Error during Backup. The volume of the destination folder is full : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    StSmallVolume volume(fSettings.destinationFolder, "size=2m", 0);
    if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
    Fill(1, 10);
    VBackupRunResult first;
    ASSERT_EQ(Backup(&first), kBackupOK);
    std::ifstream in(first.archive, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fSettings.destinationFolder)) files.push_back(entry.path().string());
    if (c.readOnly)
      ASSERT_TRUE(volume.MakeReadOnly());
    else
      AddExternalNoise(3 << 20);  // more than the volume holds
    EXPECT_EQ(Backup(), kBackupFailed);
    EXPECT_EQ(GetBackupStatus(), kBackupFailed);
    EXPECT_NE(JournalText().find(std::string("Error reported : ") + c.line + fSettings.destinationFolder),
              std::string::npos) << JournalText();
    std::ifstream again(first.archive, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(fSettings.destinationFolder)) after.push_back(entry.path().string());
    // Nothing of the failed run stays: the journal archive it wrote before the archive would only
    // repeat operations the journal holds again.
    std::sort(files.begin(), files.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, files);
    // The data go on being journaled: the next backup, once there is room, has every change.
    EXPECT_FALSE(IsBackupFailureLasting());
    if (c.readOnly) continue;
    fs::remove(fRoot / "app" / "Invoices.ExternalData" / "noise.bin");
    Fill(20, 5);
    VBackupRunResult next;
    ASSERT_EQ(Backup(&next), kBackupOK) << JournalText();
    EXPECT_EQ(RestoreAndIntegrate(next.archive, {fJournal}), DataRows(fData));
  }
}

// A backup that fails after the journal was switched leaves the journal as it was: the last good
// archive and the live journal still give the data, and nothing of the run stays beside them.
TEST_F(BackupRunTest, AFailedBackupLeavesTheJournalGoingOnFromTheLastGoodOne) {
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "next journal elsewhere" : "same journal");
    TearDown();
    SetUp();
    Fill(1, 10);
    VBackupRunResult good;
    ASSERT_EQ(Backup(&good), kBackupOK);
    Fill(20, 10);
    Change();
    const std::string next = (fRoot / "app" / "Next.journal").string();
    if (elsewhere) {
      VRefPtr<DBQzBag> info = fBase->RetainDataInfo();
      info->FindElement("journal_file")->SetString("next_filepath", VString(next.c_str()));
      ASSERT_EQ(fBase->SetDataInfo(*info), VE_OK);
    }
    const std::string big = fSettings.destinationFolder;
    fSettings.destinationFolder = (fRoot / "small").string();
    StSmallVolume volume(fSettings.destinationFolder, "size=2m", 0);
    if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
    AddExternalNoise(3 << 20);
    ASSERT_EQ(Backup(), kBackupFailed);
    Fill(40, 10);
    Change(5, 6);
    EXPECT_EQ(fBase->GetJournalPath(), fJournal);
    EXPECT_TRUE(RestoreAndIntegrate(good.archive, {fJournal}) == DataRows(fData));
    for (const fs::path& folder : {fRoot / "app", fRoot / "small"})
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".backup") == std::string::npos && name.find(".QBL") == std::string::npos &&
                    name != "Next.journal") << entry.path();
      }
    // The next journal chosen is still the one a good backup begins.
    fs::remove(fRoot / "app" / "Invoices.ExternalData" / "noise.bin");
    fSettings.destinationFolder = big;
    VBackupRunResult later;
    ASSERT_EQ(Backup(&later), kBackupOK) << JournalText();
    EXPECT_EQ(fBase->GetJournalPath(), elsewhere ? next : fJournal);
    Fill(60, 3);
    EXPECT_TRUE(RestoreAndIntegrate(good.archive, {later.journalArchive, fBase->GetJournalPath()}) == DataRows(fData));
  }
}

// The copy of the data is made on the data file's side: a destination with room for the archive
// but not for the data takes the backup, and one without room for the archive says how many
// bytes it needed, how many its volume had free, and which volume that is.
TEST_F(BackupRunTest, ADestinationNeedsRoomForTheArchiveAloneAndOneWithoutSaysHowMuch) {
  fSettings.compression = 2;
  Fill(1, 300, 8000);  // compresses well
  const std::string destination = fSettings.destinationFolder;
  fSettings.destinationFolder = (fRoot / "probe").string();
  VBackupRunResult probe;
  ASSERT_EQ(Backup(&probe), kBackupOK);
  const sLONG8 archive = sLONG8(fs::file_size(probe.archive)), data = 300 * 8000;
  ASSERT_LT(archive * 3, data);
  fSettings.destinationFolder = destination;
  const std::string size = "size=" + std::to_string((archive + (data - archive) / 2) / 4096 * 4096);
  StSmallVolume volume(destination, size.c_str(), 0);
  if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK) << JournalText();
  EXPECT_EQ(RestoreAndIntegrate(result.archive, {}), DataRows(fData));
  // Nothing of the run is left on either side.
  for (const fs::path& folder : {fs::path(destination), fRoot / "app"})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".backup-"), std::string::npos) << entry.path();

  // Now more than the volume holds, even compressed.
  AddExternalNoise(size_t(data));
  EXPECT_EQ(Backup(), kBackupFailed);
  const std::string text = JournalText();
  const std::string line = "Error during Backup. The volume of the destination folder is full : " + destination + " (";
  const size_t at = text.rfind(line);
  ASSERT_NE(at, std::string::npos) << text;
  long long needed = 0, free = 0;
  char on[512] = {};
  ASSERT_EQ(std::sscanf(text.c_str() + at + line.size(), "%lld bytes needed, %lld bytes free on %511[^)]", &needed, &free, on), 3)
      << text.substr(at);
  EXPECT_GT(needed, data);
  EXPECT_LT(needed, data + archive * 2);
  EXPECT_LT(free, needed);
  EXPECT_EQ(std::string(on), destination);  // the volume mounted there
  EXPECT_TRUE(fs::exists(result.archive));
}

// A restore into a volume with room for the archive but not for the files it unpacks to says the
// volume is full and how much the archive holds unpacked, and leaves nothing there.
TEST_F(BackupRunTest, ARestoreWithoutRoomForTheUnpackedFilesSaysTheVolumeIsFull) {
  fSettings.compression = 2;
  Fill(1, 300, 8000);  // compresses well
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK) << JournalText();
  const sLONG8 archive = sLONG8(fs::file_size(result.archive)), contents = GetArchiveContentsSize(result.archive);
  ASSERT_GT(contents, 300 * 8000);
  ASSERT_LT(archive * 3, contents);
  const fs::path room = fRoot / "room";
  const std::string size = "size=" + std::to_string((archive + (contents - archive) / 2) / 4096 * 4096);
  StSmallVolume volume(room, size.c_str(), 0);
  if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
  const std::string into = (room / "rr").string();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RestoreArchive(&result.archive, &into, false, nullptr));
  const std::string told = testing::internal::GetCapturedStderr();
  const std::string line = "The restore failed: the volume of the destination folder " + into + " is full (";
  const size_t at = told.find(line);
  ASSERT_NE(at, std::string::npos) << told;
  long long free = 0, holds = 0;
  ASSERT_EQ(std::sscanf(told.c_str() + at + line.size(), "%lld bytes free, the archive holds %lld)", &free, &holds), 2) << told;
  EXPECT_EQ(holds, contents);
  EXPECT_GT(free, archive);
  EXPECT_LT(free, holds);
  for (const auto& entry : fs::directory_iterator(room)) ADD_FAILURE() << "left " << entry.path();
}

// A copy of the data that finds no room on the data file's volume says the room the volume had
// before the copy and that the bytes were needed for the data, wherever the archive was to go.
TEST_F(BackupRunTest, ACopyOfTheDataWithoutRoomSaysTheRoomBeforeItAndTheDataItNeeded) {
  Fill(1, 200, 8000);
  Close();
  const fs::path app = fRoot / "app", saved = fRoot / "saved";
  fs::rename(app, saved);
  StSmallVolume volume(app, "size=64m", 0);
  if (!volume.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy(saved, app, fs::copy_options::recursive);
  Open();
  const sLONG8 data = sLONG8(fs::file_size(fData));
  {
    // Room for half the data.
    std::ofstream filler(app / "filler", std::ios::binary);
    const std::string block(1 << 16, 'x');
    struct statvfs room{};
    while (::statvfs(app.c_str(), &room) == 0 && sLONG8(room.f_bavail) * sLONG8(room.f_frsize) > data / 2 + (1 << 16))
      filler.write(block.data(), std::streamsize(block.size())).flush();
  }
  struct statvfs room{};
  ASSERT_EQ(::statvfs(app.c_str(), &room), 0);
  const sLONG8 free = sLONG8(room.f_bavail) * sLONG8(room.f_frsize);
  for (const fs::path& destination : {fRoot / "backups", app}) {
    SCOPED_TRACE(destination.string());
    fSettings.destinationFolder = destination.string();
    EXPECT_EQ(Backup(), kBackupFailed);
    const std::string text = JournalText();
    const std::string line = "The volume of the data file's folder is full : " + app.string() + " (";
    const size_t at = text.rfind(line);
    ASSERT_NE(at, std::string::npos) << text;
    long long needed = 0, left = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + line.size(), "%lld bytes needed for the copy of the data, %lld bytes free",
                          &needed, &left), 2) << text.substr(at);
    EXPECT_GE(needed, data);
    // The room before the copy (less the first run's journal lines), not what the copy left.
    EXPECT_LE(left, free);
    EXPECT_GT(left, free - (1 << 16));
  }
  Close();
}

// The journal's file deleted under the running data file: the backup journal says which file is
// missing, nothing is archived, and the failure is one that no retry mends. No journal is begun
// afresh: the last backup and its journal archives still restore what they held.
TEST_F(BackupRunTest, AJournalFileDeletedUnderTheDataFileFailsTheBackupNamingIt) {
  Fill(1, 10);
  VBackupRunResult first;
  ASSERT_EQ(Backup(&first), kBackupOK);
  Fill(100, 5);
  ASSERT_EQ(std::remove(fJournal.c_str()), 0);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    VBackupRunResult result;
    EXPECT_EQ(Backup(&result), kBackupJournalFailed);
    EXPECT_EQ(GetBackupStatus(), kBackupJournalFailed);
    EXPECT_TRUE(IsBackupFailureLasting());
    EXPECT_EQ(result.archive, "");
    EXPECT_EQ(result.journalArchive, "");
  }
  const std::string text = JournalText();
  EXPECT_NE(text.find("*** Full Backup aborted\r\nError reported : Error during the backup of the log file. The log "
                      "file was not found : " + fJournal + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("can not lock"), std::string::npos) << text;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(fRoot / "backups")) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Invoices[0000].QBL", "Invoices[0001].QBK"}));
  EXPECT_FALSE(fs::exists(fJournal));
  EXPECT_EQ(fSettings.backupNumber, 1);
  // A backup that fails for a reason of its own afterwards is no lasting one.
  std::ofstream(fRoot / "file") << "x";
  fSettings.destinationFolder = (fRoot / "file" / "sub").string();
  EXPECT_EQ(Backup(), kBackupNoDestination);
  EXPECT_FALSE(IsBackupFailureLasting());
}

TEST_F(BackupRunTest, TheStartupMethodCanRefuseAndTheShutdownMethodHearsTheOutcome) {
  Fill(1, 10);
  std::vector<sLONG> shutdowns;
  std::vector<std::string> completed;
  sLONG answer = 3;
  sWORD nested = 0;
  VBackupRunHooks hooks;
  hooks.onStartup = [&] {
    EXPECT_TRUE(IsBackupRunning());
    nested = Backup();  // a second run asked meanwhile returns at once
    return answer;
  };
  hooks.onShutdown = [&](sLONG result) { shutdowns.push_back(result); };
  hooks.onCompleted = [&](const std::string& archive) { completed.push_back(archive); };
  EXPECT_EQ(Backup(nullptr, &hooks), kBackupCanceled);
  EXPECT_EQ(nested, kBackupRunning);
  EXPECT_FALSE(IsBackupRunning());
  EXPECT_FALSE(fs::exists(fRoot / "backups" / "Invoices[0001].QBK"));
  EXPECT_NE(JournalText().find("Error reported : Backup canceled by user."), std::string::npos);
  EXPECT_EQ(fSettings.backupNumber, 0);
  answer = 0;
  VBackupRunResult result;
  EXPECT_EQ(Backup(&result, &hooks), kBackupOK);
  EXPECT_EQ(shutdowns, (std::vector<sLONG>{3, 0}));  // the refusal's own answer, then the status
  EXPECT_EQ(completed, std::vector<std::string>{result.archive});
  EXPECT_EQ(fs::path(result.archive).filename(), "Invoices[0001].QBK");
}

// The journal's reader and a backup exclude each other: a hold is refused while a backup runs,
// even asked from the backup's own thread (waiting there would never end), and a run refused by a
// hold says so in the status as well (a server's client reads it there).
TEST_F(BackupRunTest, AHoldAndARunningBackupExcludeEachOther) {
  Fill(1, 10);
  bool held = true, bodyRan = false, browsed = true;
  VBackupRunHooks hooks;
  hooks.onStartup = [&] {
    held = HoldBackups(true);
    browsed = RunWithBackupsHeld([&] { return bodyRan = true; });
    return 0;
  };
  EXPECT_EQ(Backup(nullptr, &hooks), kBackupOK);
  EXPECT_FALSE(held);
  EXPECT_FALSE(browsed);
  EXPECT_FALSE(bodyRan);
  EXPECT_FALSE(AreBackupsHeld());
  EXPECT_EQ(GetBackupStatus(), kBackupOK);
  ASSERT_TRUE(HoldBackups(true));
  EXPECT_EQ(Backup(), kBackupCannotLock);
  EXPECT_EQ(GetBackupStatus(), kBackupCannotLock);
  EXPECT_FALSE(IsBackupRunning());
  HoldBackups(false);
  EXPECT_FALSE(AreBackupsHeld());
  EXPECT_EQ(Backup(), kBackupOK);
}

TEST_F(BackupRunTest, TheMaintenanceCenterShowsTheProgressAndCanStopIt) {
  Fill(1, 200);
  std::vector<sLONG> busy, percents;
  std::vector<bool> determinate;
  bool stop = false;
  VMaintenanceCenterLink link;
  link.setBusy = [&](sLONG operation) { busy.push_back(operation); };
  link.isBackupPageShown = [] { return true; };
  link.showBackupProgress = [&](bool on) { determinate.push_back(on); };
  link.setBackupProgress = [&](sLONG percent) { percents.push_back(percent); };
  link.isBackupStopRequested = [&] { return stop; };
  SetMaintenanceCenterLink(link);
  EXPECT_EQ(Backup(), kBackupOK);
  EXPECT_EQ(busy, (std::vector<sLONG>{4, 0}));
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::all_of(percents.begin(), percents.end(), [](sLONG p) { return p >= 0 && p <= 100; }));
  EXPECT_EQ(percents.back(), 100);
  EXPECT_NE(std::find(determinate.begin(), determinate.end(), true), determinate.end());
  // The page's stop ends the run as a user's would; nothing is left under an archive's name.
  stop = true;
  EXPECT_EQ(Backup(), kBackupCanceled);
  SetMaintenanceCenterLink(VMaintenanceCenterLink());
  EXPECT_FALSE(fs::exists(fRoot / "backups" / "Invoices[0002].QBK"));
  EXPECT_FALSE(fs::exists(fRoot / "backups" / "Invoices[0001].QBL"));
  EXPECT_NE(JournalText().find("Error reported : Backup canceled by user."), std::string::npos);
}

TEST(BackupCompletion, TheStoredPathIsALengthByteAndAtMost255Bytes) {
  EXPECT_EQ(MakeStoredPath("/b/x.QBK"), (std::vector<uBYTE>{8, '/', 'b', '/', 'x', '.', 'Q', 'B', 'K'}));
  EXPECT_EQ(MakeStoredPath(""), std::vector<uBYTE>{0});
  std::vector<uBYTE> longest = MakeStoredPath(std::string(300, 'a'));
  EXPECT_EQ(longest.size(), 256u);
  EXPECT_EQ(longest[0], 255);
  // Never half a character: "é" (2 bytes) across the 255th byte is left out whole.
  std::vector<uBYTE> cut = MakeStoredPath(std::string(254, 'a') + "\xC3\xA9z");
  EXPECT_EQ(cut[0], 254);
  EXPECT_EQ(cut.size(), 255u);
}

TEST(BackupCompletion, TheLastBackupIsTheStoredOneElseTheSettingsEntry) {
  std::string pattern = (fs::temp_directory_path() / "qzlastXXXXXX").string();
  fs::path root = ::mkdtemp(pattern.data());
  CPseudoResManager manager;
  const std::string store = (root / "s.res").string();
  ASSERT_EQ(CPseudoResFile::CreateFile(store, true), 0);
  auto file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(store, false, &manager));
  ASSERT_EQ(file->Open(false, false), 0);
  manager.PushContainer(file.Get());
  std::string path;
  EXPECT_EQ(GetLastBackupPath(&manager, "/d/Invoices.data", path), VE_STREAM_CANNOT_OPEN);
  EXPECT_EQ(path, "");
  // The settings file names the last backup of each data file.
  const std::string settingsPath = (root / "Backup.xml").string();
  VBackupSettings settings;
  settings.SetDefaults(root.string());
  settings.lastBackupPath = "/b/Invoices[0004].QBK";
  ASSERT_EQ(SaveBackupSettingsFile(settingsPath, "/d/Invoices.data", settings), VE_OK);
  ASSERT_EQ(SetStoredSettingsPath(&manager, settingsPath), VE_OK);
  ASSERT_EQ(SetStoredLastBackupPath(&manager, (root / "gone.QBK").string()), VE_OK);  // no such file
  EXPECT_EQ(GetLastBackupPath(&manager, "/d/Invoices.data", path), VE_OK);
  EXPECT_EQ(path, "/b/Invoices[0004].QBK");
  EXPECT_EQ(GetLastBackupPath(&manager, "/d/Other.data", path), VE_OK);
  EXPECT_EQ(path, "");
  std::ofstream(root / "kept.QBK") << "x";
  ASSERT_EQ(SetStoredLastBackupPath(&manager, (root / "kept.QBK").string()), VE_OK);
  std::vector<uBYTE> bytes;
  ASSERT_TRUE(manager.GetResource(MakeOsType('L', 'B', 'K', 'P'), 1, bytes));
  EXPECT_EQ(bytes, MakeStoredPath((root / "kept.QBK").string()));
  EXPECT_EQ(GetLastBackupPath(&manager, "/d/Invoices.data", path), VE_OK);
  EXPECT_EQ(path, (root / "kept.QBK").string());
  // A length beyond the bytes is refused, and a settings file that does not parse gives nothing.
  const uBYTE damaged[] = {40, 'a', 'b'};
  manager.WriteResource(MakeOsType('L', 'B', 'K', 'P'), 1, damaged, sizeof damaged);
  EXPECT_EQ(GetStoredLastBackupPath(&manager, path), VE_STREAM_BAD_DATA);
  EXPECT_EQ(path, "");
  std::ofstream(settingsPath, std::ios::trunc) << "<preferences><broken";
  EXPECT_EQ(GetLastBackupPath(&manager, "/d/Invoices.data", path), VE_STREAM_CANNOT_OPEN);
  EXPECT_EQ(path, "");
  manager.CloseAll(false);
  fs::remove_all(root);
}

TEST(BackupCompletion, CompletionsBeyondTheKeptSetsOfTheSameFilesGo) {
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  RecordBackupCompletion(*preferences, "/b/A[0001].QBK", "/s/A.QZB", "/d/A.data", 2);
  RecordBackupCompletion(*preferences, "/b/B[0001].QBK", "/s/A.QZB", "/d/B.data", 2);
  RecordBackupCompletion(*preferences, "/b/A[0002].QBK", "/s/A.QZB", "/d/A.data", 2);
  RecordBackupCompletion(*preferences, "/b/A[0003].QBK", "/s/A.QZB", "/d/A.data", 2);
  std::vector<std::string> archives, structures, data;
  GetBackupCompletions(*preferences, archives, structures, data);
  EXPECT_EQ(archives, (std::vector<std::string>{"/b/B[0001].QBK", "/b/A[0002].QBK", "/b/A[0003].QBK"}));
  EXPECT_EQ(data, (std::vector<std::string>{"/d/B.data", "/d/A.data", "/d/A.data"}));
  EXPECT_EQ(structures, std::vector<std::string>(3, "/s/A.QZB"));
  // Without kept sets every completion stays; the XML form keeps them in order.
  RecordBackupCompletion(*preferences, "/b/A[0004].QBK", "/s/A.QZB", "/d/A.data", 0);
  VString xml;
  ASSERT_EQ(preferences->SaveToXML(xml), VE_OK);
  auto reread = VRefPtr<VPreferences>::Adopt(new VPreferences);
  ASSERT_EQ(reread->LoadFromXML(xml), VE_OK);
  GetBackupCompletions(*reread, archives, structures, data);
  EXPECT_EQ(archives.size(), 4u);
  EXPECT_EQ(archives.back(), "/b/A[0004].QBK");
  EXPECT_NE(xml.ToUTF8().find("backup_path="), std::string::npos);
}

TEST_F(BackupRunTest, TheNextJournalBeginsAtTheBackupAndNamesTheSequence) {
  Fill(1, 20);
  const std::string next = (fRoot / "app" / "Second.journal").string();
  VRefPtr<DBQzBag> info = fBase->RetainDataInfo();
  DBQzBag* element = info->FindElement("journal_file");
  element->SetString("next_filepath", VString(next.c_str()));
  element->SetLong("sequence_number", 2);
  ASSERT_EQ(fBase->SetDataInfo(*info), VE_OK);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  EXPECT_EQ(fs::path(result.journalArchive).filename(), "Invoices[0000-0002].QBL");
  EXPECT_EQ(fBase->GetJournalPath(), next);
  std::string named;
  DBQzUUID link;
  DBQzGetDataJournal(*fBase, std::string(), named, link);
  EXPECT_EQ(named, next);
  std::string recorded;
  EXPECT_FALSE(GetNextJournalPath(*fBase, recorded));
  EXPECT_FALSE(fs::exists(fJournal));  // archived, then gone
  Fill(50, 5);
  Change();
  EXPECT_TRUE(RestoreAndIntegrate(result.archive, {next}) == DataRows(fData));
}

TEST_F(BackupRunTest, JournalsOutOfOrderAreRefusedAndAddNothing) {
  Fill(1, 30);
  VBackupRunResult first, second;
  ASSERT_EQ(Backup(&first), kBackupOK);
  Fill(100, 10);
  ASSERT_EQ(Backup(&second), kBackupOK);
  Change();
  fs::path into = fRoot / "gap";
  ASSERT_EQ(RestoreArchiveInto(first.archive, into.string()), VE_OK);
  const std::string before = DataRows((into / "Invoices.data").string());
  VError err;
  VRefPtr<CDBQzBase> restored = CDBQzManager::RetainManager()->OpenBase((into / "Invoices.QZB").string(), true, err);
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->OpenDataFile((into / "Invoices.data").string(), true), VE_OK);
  sLONG8 count = -1;
  EXPECT_EQ(IntegrateJournalFile(fJournal, *restored, 0, 0, &count), MakeDBError(kDBErr_JournalAhead));
  EXPECT_EQ(count, 0);
  restored->Close();
  EXPECT_TRUE(DataRows((into / "Invoices.data").string()) == before);
}

// The restore run of the restore page: its questions and file choices come from the responder.
class RestoreRunTest : public BackupRunTest {
 protected:
  static QzDialogAnswer Choose(const std::string& path) {
    QzDialogAnswer answer;
    answer.hit = "ok";
    answer.values = {{"path", VString(path.c_str())}};
    return answer;
  }
  std::vector<std::string> Forms() const {
    std::vector<std::string> forms;
    for (const QzDialogRequest& request : fResponder.GetRequests()) forms.push_back(request.form);
    return forms;
  }
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstall{&fResponder};
};

TEST_F(RestoreRunTest, IntegratesEachChosenJournalUntilTheUserStops) {
  Fill(1, 60);
  VBackupRunResult first, second;
  ASSERT_EQ(Backup(&first), kBackupOK);
  Fill(100, 10);
  Change();
  ASSERT_EQ(Backup(&second), kBackupOK);
  Fill(200, 5);
  VBackupRestoreTaskParam param;
  param.integrateJournal = true;
  param.archive = first.archive;
  param.destination = (fRoot / "restored").string();
  param.structureFile = fStructure;
  // Unchecked, and restored all the same: integration needs them.
  param.unchecked = {"Invoices.QZB", "Invoices.data", "Invoices.ExternalData/"};
  fResponder.PushHit("bOK");  // integrate a journal
  fResponder.Push(Choose(second.journalArchive));
  fResponder.PushHit("bOK");  // another one
  fResponder.Push(Choose(fJournal));
  fResponder.PushHit("bCancel");
  RunRestore(param);
  EXPECT_EQ(Forms(), (std::vector<std::string>{"daccord", "file_dialog", "daccord", "file_dialog", "daccord"}));
  EXPECT_TRUE(fs::exists(fRoot / "restored" / "Invoices.QZB"));
  EXPECT_TRUE(fs::exists(fRoot / "restored" / "Invoices.ExternalData" / "scan.bin"));
  EXPECT_TRUE(DataRows((fRoot / "restored" / "Invoices.data").string()) == DataRows(fData));
  EXPECT_TRUE(fs::is_directory(fRoot / "backups" / "Invoices[0001].integrate"));
  size_t copies = 0;  // the dated copy of the journal beside it
  for (const auto& entry : fs::directory_iterator(fRoot / "app"))
    copies += entry.path().filename().string().rfind("Invoices 2", 0) == 0;
  EXPECT_EQ(copies, 1u);
}

TEST_F(RestoreRunTest, UncheckedEntriesStayOutAndNothingIsReplaced) {
  Fill(1, 10);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  VBackupRestoreTaskParam param;
  param.archive = result.archive;
  param.destination = (fRoot / "partial").string();
  param.unchecked = {"Invoices.QZB", "Invoices.ExternalData/"};
  RunRestore(param);
  EXPECT_EQ(Forms(), (std::vector<std::string>{"attention"}));  // restored
  EXPECT_TRUE(fs::exists(fRoot / "partial" / "Invoices.data"));
  EXPECT_FALSE(fs::exists(fRoot / "partial" / "Invoices.QZB"));
  EXPECT_FALSE(fs::exists(fRoot / "partial" / "Invoices.ExternalData"));
  // Again into the same folder: the data file there stays as it is, the run fails.
  std::ofstream(fRoot / "partial" / "Invoices.data", std::ios::trunc) << "mine";
  param.unchecked.clear();
  RunRestore(param);
  EXPECT_EQ(Forms().size(), 2u);
  std::ifstream mine(fRoot / "partial" / "Invoices.data");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(mine)), {}), "mine");
  EXPECT_FALSE(fs::exists(fRoot / "partial" / "Invoices.QZB"));
  EXPECT_FALSE(fs::exists(fRoot / "partial.restoring"));
}

// --- killed runs ---------------------------------------------------------------------------------

const char* gKillAt = nullptr;
void KillAt(const char* step) {
  if (gKillAt && std::strcmp(step, gKillAt) == 0) ::kill(::getpid(), SIGKILL);
}

TEST_F(BackupRunTest, AKilledBackupLeavesEverythingSound) {
  Fill(1, 400);
  ASSERT_EQ(Backup(), kBackupOK);  // the first archive, whole
  Fill(500, 10);
  const std::string rows = DataRows(fData);
  for (const char* step : {"after-switch", "after-journal-archive", "archive-middle", "settings-before-rename"}) {
    SCOPED_TRACE(step);
    Close();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Open();
      gKillAt = step;
      SetBackupStepHook(KillAt);
      Backup();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Open();
    EXPECT_EQ(DataRows(fData), rows);  // every committed record
    // Whatever stands under an archive's name is whole.
    for (const auto& entry : fs::directory_iterator(fRoot / "backups")) {
      std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".QBK" && entry.path().extension() != ".QBL") continue;
      VArchiveUnStreamWrapper reader;
      reader.SetSourceFile(entry.path().string());
      reader.SetDestinationFolder((fRoot / "check" / name).string());
      EXPECT_EQ(reader.Proceed(), VE_OK) << name;
    }
    // The next backup goes on without replacing anything, and brings the data back whole.
    VBackupRunResult result;
    ASSERT_EQ(Backup(&result), kBackupOK);
    EXPECT_EQ(RestoreAndIntegrate(result.archive, {fJournal}), rows);
  }
}

TEST_F(BackupRunTest, AKilledRestoreLeavesNoHalfDestination) {
  Fill(1, 400);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  fs::path into = fRoot / "into";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    gKillAt = "restore-middle";
    SetBackupStepHook(KillAt);
    RestoreArchiveInto(result.archive, into.string());
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(into));
  ASSERT_EQ(RestoreArchiveInto(result.archive, into.string()), VE_OK);
  EXPECT_EQ(DataRows((into / "Invoices.data").string()), DataRows(fData));
}

// --- rolling back to an operation of the journal ---

// The operation of the current journal whose listed row is `row`.
DBQzJournalOperation JournalRow(const std::string& journal, sLONG8 row) {
  DBQzJournalReader reader;
  sLONG8 count = 0;
  DBQzJournalOperation op;
  EXPECT_EQ(reader.Open(journal, &count), VE_OK);
  EXPECT_EQ(reader.GetOperation(row, op), VE_OK);
  return op;
}

class RollbackRunTest : public BackupRunTest {
 protected:
  // Five records backed up (to fBackup), then three operations after the backup.
  void BackUpThenChange() {
    Fill(1, 5);
    ASSERT_EQ(Backup(&fBackup), kBackupOK);
    Change();
  }
  VRollbackRequest RollbackTo(const std::string& archive, const DBQzJournalOperation& op) const {
    VRollbackRequest request;
    request.structureFile = fStructure;
    request.dataFile = fData;
    request.backupArchive = archive;
    request.journal = fJournal;
    request.transaction = op.transaction;
    request.rowsThrough = op.rowsThrough;
    request.suffix = " 2025-03-01 09h05m07.";
    return request;
  }
  // The journal the open data file names is its own: nothing ahead of it, nothing missing.
  void ExpectJournalFits() {
    std::string path;
    DBQzUUID link;
    ASSERT_EQ(DBQzGetDataJournal(*fBase, (fRoot / "app").string(), path, link), VE_OK);
    EXPECT_EQ(path, fJournal);
    fBase->DetachJournal();
    EXPECT_EQ(DBQzOpenJournal(*fBase, path, link, false), VE_OK);
    ASSERT_EQ(fBase->AttachJournal(path), VE_OK);
  }

  VBackupRunResult fBackup;
};

TEST_F(RollbackRunTest, RollingBackGivesTheDataRightAfterThePickedOperation) {
  Fill(1, 10);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  const std::string atBackup = DataRows(fData);
  Change();       // two operations: record 2 deleted, record 4 changed
  Fill(100, 3);   // one transaction of three rows
  Close();
  struct Case {
    const char* what;
    sLONG8 row;
    sLONG8 records;  // in the data afterwards
  };
  // Rows: 1 start, 2 deletion, 3 commit, 4 start, 5 change, 6 commit, 7 start, 8-10 creations, 11 commit.
  for (Case c : {Case{"the first operation", 1, 10}, Case{"the deletion", 2, 9}, Case{"two rows of the transaction", 9, 11}}) {
    SCOPED_TRACE(c.what);
    const std::string before = DataRows(fData);
    std::error_code ec;
    fs::copy_file(fData, fRoot / "before.data", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(fJournal, fRoot / "before.journal", fs::copy_options::overwrite_existing, ec);
    std::string kept;
    ASSERT_EQ(RunDataRollback(RollbackTo(result.archive, JournalRow(fJournal, c.row)), &kept), VE_OK);
    EXPECT_EQ(kept, (fRoot / "app" / "Invoices 2025-03-01 09h05m07.data").string());
    EXPECT_EQ(DataRows(kept), before);  // the data as they were, kept
    EXPECT_TRUE(fs::exists(fRoot / "app" / "Invoices 2025-03-01 09h05m07.journal"));
    EXPECT_TRUE(fs::exists(fRoot / "app" / "Invoices 2025-03-01 09h05m07.ExternalData" / "scan.bin"));
    EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
    if (c.row == 1) {
      EXPECT_EQ(DataRows(fData), atBackup);
    }
    // The rolled-back data open with their new journal, and go on journaling.
    Open();
    EXPECT_EQ(fBase->RetainTable(1)->CountRecords(fBC.Get()), c.records);
    EXPECT_EQ(fBase->GetJournalPath(), fJournal);
    ExpectJournalFits();
    Fill(200, 1);
    Close();
    // Back to where this case started, for the next one.
    fs::remove(kept);
    fs::remove(fRoot / "app" / "Invoices 2025-03-01 09h05m07.journal");
    fs::remove_all(fRoot / "app" / "Invoices 2025-03-01 09h05m07.ExternalData");
    fs::copy_file(fRoot / "before.data", fData, fs::copy_options::overwrite_existing, ec);
    fs::copy_file(fRoot / "before.journal", fJournal, fs::copy_options::overwrite_existing, ec);
  }
}

TEST_F(RollbackRunTest, APreviousFileThatCannotTakeItsNameStopsTheRollbackBeforeAnythingChanges) {
  Fill(1, 10);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  Change();
  Close();
  const std::string before = DataRows(fData);
  // A folder holding a file at the kept data file's name: that name is taken.
  const fs::path blocker = fRoot / "app" / "Invoices 2025-03-01 09h05m07.data";
  fs::create_directories(blocker);
  std::ofstream(blocker / "other") << "x";
  std::string kept = "unset";
  EXPECT_EQ(RunDataRollback(RollbackTo(result.archive, JournalRow(fJournal, 1)), &kept), VE_FILE_ALREADY_EXISTS);
  EXPECT_EQ(kept, "");
  EXPECT_EQ(DataRows(fData), before);
  EXPECT_TRUE(fs::exists(blocker / "other"));
  EXPECT_FALSE(fs::exists(fRoot / "app" / "Invoices 2025-03-01 09h05m07.journal"));
  EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
  EXPECT_FALSE(fs::exists(fRoot / "app" / kDataSwapPlanName));
}

// The external data folder goes back with the data, the current one kept beside it.
TEST_F(RollbackRunTest, TheExternalDataFolderIsRolledBackWithTheData) {
  const fs::path external = fRoot / "app" / "Invoices.ExternalData";
  BackUpThenChange();
  const VBackupRunResult& result = fBackup;
  Close();
  std::ofstream(external / "scan.bin", std::ios::trunc) << "changed after the backup";
  std::ofstream(external / "added.bin") << "added after the backup";
  ASSERT_EQ(RunDataRollback(RollbackTo(result.archive, JournalRow(fJournal, 1))), VE_OK);
  std::ifstream scan(external / "scan.bin");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(scan), {}), std::string(5000, 'z'));
  EXPECT_FALSE(fs::exists(external / "added.bin"));
  const fs::path kept = fRoot / "app" / "Invoices 2025-03-01 09h05m07.ExternalData";
  EXPECT_TRUE(fs::exists(kept / "added.bin"));
  std::ifstream keptScan(kept / "scan.bin");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptScan), {}), "changed after the backup");
}

// The data file open in another base (its log live): refused whether the current data would be
// kept or deleted, and neither the file nor its log is touched.
TEST_F(RollbackRunTest, ADataFileInUseIsRefusedWithNothingChanged) {
  BackUpThenChange();
  const VBackupRunResult& result = fBackup;
  const std::string before = DataRows(fData);
  std::error_code ec;
  ASSERT_GT(fs::file_size(fData + "-wal", ec), 0u);
  const auto logBytes = fs::file_size(fData + "-wal", ec);
  for (bool keepOld : {true, false}) {
    SCOPED_TRACE(keepOld);
    VRollbackRequest request = RollbackTo(result.archive, JournalRow(fJournal, 1));
    request.keepOld = keepOld;
    EXPECT_EQ(RunDataRollback(request), MakeDBError(kDBErr_FileInUse));
    EXPECT_EQ(RestoreDataFromBackup(fStructure, result.archive, fData, keepOld, " 2025-03-01 09h05m07."),
              MakeDBError(kDBErr_FileInUse));
    EXPECT_EQ(fs::file_size(fData + "-wal", ec), logBytes);
    EXPECT_EQ(DataRows(fData), before);
    for (const auto& entry : fs::directory_iterator(fRoot / "app"))
      EXPECT_EQ(entry.path().filename().string().find("2025-03-01"), std::string::npos) << entry.path();
    EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
    EXPECT_FALSE(fs::exists(fRoot / "app" / kDataSwapPlanName));
  }
  // The base still writes to its data and journal.
  Fill(50, 1);
  Close();
  EXPECT_NE(DataRows(fData), before);
}

// A backup made with no external data folder: the current folder does not stay beside the data
// rolled back to before it, it is kept with the current data or deleted with them.
TEST_F(RollbackRunTest, AnExternalDataFolderTheBackupDidNotHaveGoesWithTheCurrentData) {
  const fs::path external = fRoot / "app" / "Invoices.ExternalData";
  const fs::path keptFolder = fRoot / "app" / "Invoices 2025-03-01 09h05m07.ExternalData";
  fs::remove_all(external);
  Fill(1, 5);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  Close();
  const std::string atBackup = DataRows(fData);
  for (bool keepOld : {true, false}) {
    SCOPED_TRACE(keepOld);
    fs::create_directories(external);
    std::ofstream(external / "added.bin") << "added after the backup";
    ASSERT_EQ(RestoreDataFromBackup(fStructure, result.archive, fData, keepOld, " 2025-03-01 09h05m07."), VE_OK);
    EXPECT_EQ(DataRows(fData), atBackup);
    EXPECT_FALSE(fs::exists(external));
    EXPECT_EQ(fs::exists(keptFolder / "added.bin"), keepOld);
    EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
    fs::remove(fRoot / "app" / "Invoices 2025-03-01 09h05m07.data");
    fs::remove_all(keptFolder);
  }
}

// A damaged data file's log leaves before the restored file takes its place: at no step does the
// new file sit beside it.
TEST_F(RollbackRunTest, ADamagedFilesLogIsMovedAwayBeforeTheNewFileComesIn) {
  Fill(1, 5);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  Close();
  const std::string atBackup = DataRows(fData);
  std::ofstream(fData, std::ios::binary | std::ios::trunc) << std::string(8192, 'd');
  std::ofstream(fData + "-wal", std::ios::binary | std::ios::trunc) << std::string(4096, 'w');
  auto firstByte = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return char(in.get());
  };
  int steps = 0, mixed = 0;
  SetDataSwapStepHook([&](int) {
    ++steps;
    if (fs::exists(fData + "-wal") && firstByte(fData) != 'd') ++mixed;
  });
  std::string kept;
  const VError err = RestoreDataFromBackup(fStructure, result.archive, fData, true, " 2025-03-01 09h05m07.", &kept);
  SetDataSwapStepHook(nullptr);
  ASSERT_EQ(err, VE_OK);
  EXPECT_GT(steps, 3);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(DataRows(fData), atBackup);
  EXPECT_EQ(firstByte(kept), 'd');
  std::ifstream keptLog(kept + "-wal", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptLog), {}), std::string(4096, 'w'));
}

// Once the plan is gone the swap is done: a data folder that cannot be synced afterwards does
// not turn the finished rollback into a failure.
TEST_F(RollbackRunTest, AFolderThatCannotBeSyncedAfterTheSwapStillReportsItDone) {
  BackUpThenChange();
  const VBackupRunResult& result = fBackup;
  Close();
  const std::string before = DataRows(fData);
  const fs::path app = fRoot / "app", away = fRoot / "app-away";
  // The folder moves away right after the plan is removed, so syncing it fails.
  SetDataSwapStepHook([&](int) {
    if (fs::exists(app) && !fs::exists(app / kDataSwapPlanName)) fs::rename(app, away);
  });
  const VError err = RestoreDataFromBackup(fStructure, result.archive, fData, true, " 2025-03-01 09h05m07.");
  SetDataSwapStepHook(nullptr);
  ASSERT_TRUE(fs::exists(away));
  fs::rename(away, app);
  EXPECT_EQ(err, VE_OK);
  EXPECT_NE(DataRows(fData), before);
  EXPECT_EQ(DataRows((app / "Invoices 2025-03-01 09h05m07.data").string()), before);
}

TEST_F(RollbackRunTest, ARollbackThatCannotBeBroughtForwardChangesNothing) {
  BackUpThenChange();
  const VBackupRunResult& result = fBackup;
  Close();
  const std::string before = DataRows(fData);
  const DBQzJournalOperation op = JournalRow(fJournal, 2);
  EXPECT_EQ(RunDataRollback(RollbackTo((fRoot / "none.QBK").string(), op)),
            VE_FILE_NOT_FOUND);
  // A journal that is not the data's: the integration fails in the work folder.
  VRollbackRequest request = RollbackTo(result.archive, op);
  request.journal = (fRoot / "other.journal").string();
  std::ofstream(request.journal) << "not a journal";
  EXPECT_NE(RunDataRollback(request), VE_OK);
  EXPECT_EQ(DataRows(fData), before);
  EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
  EXPECT_FALSE(fs::exists(fRoot / "app" / kDataSwapPlanName));
  // Only the data's own journal is integrated: another data file's, even one holding the same
  // records (the same operation numbers under another data link), is refused.
  const std::string other = (fRoot / "another.journal").string();
  fs::copy_file(fJournal, other);
  {
    std::fstream patch(other, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(8);
    patch.write("0123456789abcdef", 16);
  }
  request = RollbackTo(result.archive, op);
  request.journal = other;
  std::string problem;
  EXPECT_EQ(RunDataRollback(request, nullptr, &problem), MakeDBError(kDBErr_JournalOfOtherData));
  EXPECT_NE(problem.find("another data file"), std::string::npos) << problem;
  EXPECT_EQ(DataRows(fData), before);
  EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
  // Stopped by the user from its progress.
  VProgressIndicator progress;
  progress.BeginSession(10, VString("Rolling back"));
  storex_test::StopActivities("Rolling back");
  request = RollbackTo(result.archive, op);
  request.progress = &progress;
  EXPECT_EQ(RunDataRollback(request), VE_USER_ABORTED);
  progress.EndSession();
  EXPECT_EQ(DataRows(fData), before);
  EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
  EXPECT_FALSE(fs::exists(fRoot / "app" / "Invoices 2025-03-01 09h05m07.data"));
  // Watched and not stopped, it runs through.
  VProgressIndicator watched;
  request.progress = &watched;
  EXPECT_EQ(RunDataRollback(request), VE_OK);
  EXPECT_EQ(watched.CountSessions(), 0);
  EXPECT_NE(DataRows(fData), before);
}

// Stopped by the user as the journal is integrated into the restored copy, or once it was and
// before the files change places: the data stay as they were and nothing of the rollback is left.
TEST_F(RollbackRunTest, AStopWhileTheJournalIsIntegratedChangesNothing) {
  Fill(1, 5);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  for (sLONG i = 0; i < 300; ++i) Fill(100 + i, 1, 40);  // 300 transactions, three rows each
  Close();
  const std::string before = DataRows(fData);
  static std::string stopAt;
  static bool stopped;
  SetBackupStepHook([](const char* step) {
    if (stopAt == step) stopped = storex_test::StopActivities("Rolling back") > 0;
  });
  for (const char* step : {"before-rollback-integration", "after-rollback-integration"}) {
    SCOPED_TRACE(step);
    stopAt = step;
    stopped = false;
    VRollbackRequest request = RollbackTo(result.archive, JournalRow(fJournal, 899));
    VProgressIndicator progress;
    request.progress = &progress;
    const VError err = RunDataRollback(request);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(err, VE_USER_ABORTED);
    EXPECT_EQ(progress.CountSessions(), 0);
    EXPECT_EQ(DataRows(fData), before);
    EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
    EXPECT_FALSE(fs::exists(fRoot / "app" / kDataSwapPlanName));
    EXPECT_FALSE(fs::exists(fRoot / "app" / "Invoices 2025-03-01 09h05m07.data"));
    EXPECT_FALSE(fs::exists(fJournal + ".rollback-new"));
  }
  SetBackupStepHook(nullptr);
}

TEST_F(RollbackRunTest, AKilledRollbackLeavesTheDataBeforeOrAfterItNeverAMix) {
  Fill(1, 10);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  Change();
  Fill(100, 3);
  Close();
  const std::string before = DataRows(fData);
  const DBQzJournalOperation op = JournalRow(fJournal, 2);
  std::error_code ec;
  fs::copy_file(fData, fRoot / "before.data", fs::copy_options::overwrite_existing, ec);
  fs::copy_file(fJournal, fRoot / "before.journal", fs::copy_options::overwrite_existing, ec);
  ASSERT_EQ(RunDataRollback(RollbackTo(result.archive, op)), VE_OK);
  const std::string after = DataRows(fData);
  ASSERT_NE(after, before);
  // Steps: 0 the plan written, then each file exchanged and the one it replaced given its kept
  // name (the data file, the external data folder, the journal), then the plan removed.
  int last = -1;
  SetDataSwapStepHook([&last](int at) { last = std::max(last, at); });
  auto restart = [&] {
    std::vector<fs::path> dated;
    for (const auto& entry : fs::directory_iterator(fRoot / "app"))
      if (entry.path().filename().string().find("2025-03-01") != std::string::npos) dated.push_back(entry.path());
    for (const fs::path& path : dated) fs::remove_all(path, ec);
    fs::copy_file(fRoot / "before.data", fData, fs::copy_options::overwrite_existing, ec);
    fs::copy_file(fRoot / "before.journal", fJournal, fs::copy_options::overwrite_existing, ec);
  };
  restart();
  ASSERT_EQ(RunDataRollback(RollbackTo(result.archive, op)), VE_OK);
  SetDataSwapStepHook(nullptr);
  ASSERT_EQ(last, 7);
  for (int step = 0; step <= last; ++step) {
    SCOPED_TRACE(step);
    restart();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetDataSwapStepHook([step](int at) {
        if (at == step) ::kill(::getpid(), SIGKILL);
      });
      RunDataRollback(RollbackTo(result.archive, op));
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // What the next open finds, once the stopped swap is undone.
    ASSERT_TRUE(RecoverDataSwap((fRoot / "app").string()));
    const std::string now = DataRows(fData);
    EXPECT_EQ(now, step < last ? before : after);
    // Rolled back, the data as they were are kept under their dated name; else nothing is dated.
    const fs::path kept = fRoot / "app" / "Invoices 2025-03-01 09h05m07.data";
    EXPECT_EQ(fs::exists(kept), step == last);
    if (step == last) {
      EXPECT_EQ(DataRows(kept.string()), before);
    }
    EXPECT_EQ(fs::exists(fRoot / "app" / "Invoices 2025-03-01 09h05m07.journal"), step == last);
    // The journal beside it is the data's own: it opens without integrating anything.
    Open();
    EXPECT_EQ(fBase->GetJournalPath(), fJournal);
    ExpectJournalFits();
    EXPECT_EQ(DataRows(fData), now);
    Close();
  }
}

// The journal on a volume of its own (the data's folder on another): every rename of a rollback
// stays within one volume.
class RollbackAcrossVolumesTest : public RollbackRunTest {
 protected:
  void SetUp() override {
    std::string pattern = "/dev/shm/qzjournalXXXXXX";
    if (::access("/dev/shm", W_OK) != 0 || !::mkdtemp(pattern.data())) GTEST_SKIP() << "no second volume";
    fOther = pattern;
    struct stat a{}, b{};
    if (::stat(fOther.c_str(), &a) != 0 || ::stat(fs::temp_directory_path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
      fs::remove_all(fOther);
      GTEST_SKIP() << "the temporary folder is on the same volume";
    }
    RollbackRunTest::SetUp();
  }
  void TearDown() override {
    if (!fRoot.empty()) RollbackRunTest::TearDown();
    std::error_code ec;
    if (!fOther.empty()) fs::remove_all(fOther, ec);
  }
  fs::path JournalFolder() override { return fOther; }
  fs::path fOther;
};

TEST_F(RollbackAcrossVolumesTest, AJournalOnAnotherVolumeIsRolledBackAndKeptThere) {
  Fill(1, 10);
  VBackupRunResult result;
  ASSERT_EQ(Backup(&result), kBackupOK);
  const std::string atBackup = DataRows(fData);
  Change();
  Close();
  const std::string before = DataRows(fData);
  std::string kept;
  ASSERT_EQ(RunDataRollback(RollbackTo(result.archive, JournalRow(fJournal, 1)), &kept), VE_OK);
  EXPECT_EQ(DataRows(fData), atBackup);
  EXPECT_EQ(DataRows(kept), before);
  EXPECT_TRUE(fs::exists(fOther / "Invoices 2025-03-01 09h05m07.journal"));
  for (const auto& entry : fs::directory_iterator(fOther))
    EXPECT_EQ(entry.path().filename().string().find("rollback"), std::string::npos) << entry.path();
  EXPECT_FALSE(fs::exists(fRoot / "app" / kRollbackFolderName));
  Open();
  EXPECT_EQ(fBase->GetJournalPath(), fJournal);
  ExpectJournalFits();
  Fill(200, 1);
  Close();
}

// A swap never renames across volumes: such an item is refused before anything moves.
TEST_F(RollbackAcrossVolumesTest, ASwapAcrossVolumesIsRefusedWithNothingChanged) {
  Close();
  const std::string other = (fOther / "new.data").string();
  std::ofstream(other) << "new";
  const std::string before = DataRows(fData);
  EXPECT_EQ(SwapInFiles((fRoot / "app").string(), {{other, fData, {}}}), VE_INVALID_PARAMETER);
  EXPECT_EQ(SwapInFiles((fRoot / "app").string(), {{std::string(), fData, (fOther / "kept.data").string()}}), VE_INVALID_PARAMETER);
  EXPECT_EQ(DataRows(fData), before);
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(fRoot / "app" / kDataSwapPlanName));
}

TEST(Rollback, TheJournalArchivesListedStopAtTheFirstMissingNumber) {
  const std::vector<std::string> names = {"Invoices[0001].QBL", "Invoices[0003].QBL", "Invoices[0004].QBL", "Other.txt"};
  EXPECT_EQ(JournalArchivesToList(names, 5), std::vector<std::string>({"Invoices[0004].QBL", "Invoices[0003].QBL"}));
  EXPECT_EQ(JournalArchivesToList(names, 2), std::vector<std::string>({"Invoices[0001].QBL"}));
  EXPECT_TRUE(JournalArchivesToList(names, 1).empty());
  EXPECT_TRUE(JournalArchivesToList({}, 5).empty());
}

}  // namespace

TEST(BackupSettingsForms, TheTextAndTheStreamCarryTheSettingsAndLeaveTheNumberingAlone) {
  VBackupSettings sent;
  sent.SetDefaults("/apps/shop");
  sent.keepSetsCount = 7;
  sent.compression = 2;
  sent.redundancy = 16;
  sent.frequency = 3;
  sent.weekdayOn[2] = true;
  sent.weekdayHour[2] = 3600 * 5;
  sent.monthlyDay = 29;
  sent.attachments = {"/apps/shop/notes.txt", "/apps/shop/logo.png"};
  sent.destinationFolder = "/backups/shop";
  sent.backupNumber = 41;
  sent.lastBackupPath = "/backups/shop/Shop[0041].QBK";

  VPtrStream stream;
  stream.OpenWriting();
  ASSERT_EQ(WriteBackupSettingsToStream(&stream, sent), VE_OK);
  stream.CloseWriting();
  VBackupSettings received;
  received.backupNumber = 3;
  received.lastBackupPath = "/backups/mine[0003].QBK";
  stream.OpenReading();
  ASSERT_EQ(ReadBackupSettingsFromStream(&stream, "/apps/shop/Shop.QZB", received), VE_OK);
  EXPECT_EQ(received.keepSetsCount, 7);
  EXPECT_EQ(received.compression, 2);
  EXPECT_EQ(received.redundancy, 16);
  EXPECT_EQ(received.frequency, 3);
  EXPECT_TRUE(received.weekdayOn[2]);
  EXPECT_EQ(received.weekdayHour[2], 3600 * 5);
  EXPECT_EQ(received.monthlyDay, 29);
  EXPECT_EQ(received.attachments, sent.attachments);
  EXPECT_EQ(received.destinationFolder, "/backups/shop");
  // What the settings came from never sets this database's numbering.
  EXPECT_EQ(received.backupNumber, 3);
  EXPECT_EQ(received.lastBackupPath, "/backups/mine[0003].QBK");
  EXPECT_EQ(BackupSettingsToText(received), BackupSettingsToText(sent));

  // Text that does not parse changes nothing.
  VBackupSettings kept = received;
  EXPECT_EQ(BackupSettingsFromText("<preferences><broken", "/apps/shop/Shop.QZB", kept), VE_XML_PARSE);
  EXPECT_EQ(BackupSettingsFromText("", "/apps/shop/Shop.QZB", kept), VE_XML_PARSE);
  EXPECT_EQ(BackupSettingsToText(kept), BackupSettingsToText(received));
}
