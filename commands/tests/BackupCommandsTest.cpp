// The backup commands run from method text against a real database: the journal chosen, a
// backup, its information, a restore into a folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/center/VRestoreInfo.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/CPseudoResManager.h"

namespace {

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

namespace fs = std::filesystem;

// The user preferences of the test's structures stay in a folder of the test.
class StConfigFolder {
 public:
  explicit StConfigFolder(const std::string& folder) {
    if (const char* old = getenv("XDG_CONFIG_HOME")) fOld = old, fHadOld = true;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~StConfigFolder() {
    if (fHadOld)
      setenv("XDG_CONFIG_HOME", fOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

 private:
  std::string fOld;
  bool fHadOld = false;
};

TEST(BackupCommandsTest, JournalBackupInformationAndRestore) {
  DatabaseCommandRunner db(R"(<base name="Shop"><table name="Item"><field name="name" type="10"/>
                                <field name="price" type="6"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  StConfigFolder config(db.Folder() + "/config");
  ASSERT_EQ(db.Run("Backup information(0;vDate;vTime)\nvYear:=Year of(vDate)"), 0);
  EXPECT_EQ(db.Number("vYear"), 0);  // no backup yet: a zero date
  EXPECT_EQ(db.Number("vTime"), 0);

  ASSERT_EQ(db.Run("Select journal file(*)\nvFirst:=OK\nSelect journal file(*)\nvSecond:=OK"), 0);
  EXPECT_EQ(db.Number("vFirst"), 1);
  EXPECT_EQ(db.Number("vSecond"), 0);  // an existing file is never taken over
  EXPECT_FALSE(db.Engine()->GetJournalPath().empty());

  ASSERT_EQ(db.Run("For ($i;1;30)\nCreate record([Item])\n[Item]name:=\"item \"+String($i)\n[Item]price:=$i\n"
                   "Save record([Item])\nEnd for\nBackup\nvOK:=OK\nBackup information(2;vStatus;vText)\n"
                   "Backup information(0;vDate;vTime)\nvYear:=Year of(vDate)"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vStatus"), 0);
  EXPECT_FALSE(db.Text("vText").empty());
  EXPECT_GT(db.Number("vYear"), 2000);

  std::string archive;
  for (const auto& entry : fs::directory_iterator(db.Folder()))
    if (entry.path().extension() == ".QBK") archive = entry.path().filename().string();
  ASSERT_FALSE(archive.empty());
  // The archive is the structure's last backup and a completion of the user preferences.
  const std::string whole = (fs::path(db.Folder()) / archive).string();
  std::string last;
  EXPECT_EQ(GetLastBackupPath(*db.Database(), last), nexa::VE_OK);
  EXPECT_EQ(last, whole);
  std::vector<nexa::uBYTE> stored;
  ASSERT_TRUE(db.Database()->GetPseudoResourceManager()->GetResource(nexa::MakeOsType('L', 'B', 'K', 'P'), 1, stored));
  EXPECT_EQ(stored, MakeStoredPath(whole));
  std::string preferences;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(db.Folder()) / "config"))
    if (entry.path().filename() == "preferences.QzPreferences") {
      std::ifstream in(entry.path());
      preferences.assign(std::istreambuf_iterator<char>(in), {});
    }
  EXPECT_NE(preferences.find("<completion backup_path=\"" + whole + "\""), std::string::npos) << preferences;
  struct Case {
    std::string archive, destination;
    double ok;
    bool document;
  };
  for (const Case& c : {Case{archive, "restored", 1, true}, Case{archive, "restored", 0, false},
                        Case{"none[0001].QBK", "other", 0, false}}) {
    SCOPED_TRACE(c.archive + " into " + c.destination);
    ASSERT_EQ(db.Run("Restore(\"" + c.archive + "\";\"" + c.destination + "\")\nvOK:=OK\nvDoc:=Document"), 0);
    EXPECT_EQ(db.Number("vOK"), c.ok);
    EXPECT_EQ(db.Text("vDoc").empty(), !c.document);
  }
  size_t files = 0;  // the structure and the data file
  for (const auto& entry : fs::directory_iterator(fs::path(db.Folder()) / "restored")) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
  EXPECT_FALSE(fs::exists(fs::path(db.Folder()) / "other"));
  // Each restore is in the backup journal, a failed one with its cause.
  std::ifstream journal(fs::path(db.Folder()) / "Logs" / "Backup Journal.txt");
  const std::string lines((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
  EXPECT_EQ(CountOf(lines, "*** Full Backup Restore"), 3u) << lines;
  EXPECT_NE(lines.find("Result: the destination folder " + (fs::path(db.Folder()) / "restored").string() +
                       " already holds files of the archive"),
            std::string::npos) << lines;
  EXPECT_NE(lines.find("Result: the archive " + (fs::path(db.Folder()) / "none[0001].QBK").string() + " does not exist"),
            std::string::npos) << lines;

  // A destination whose volume has no room for the archive: the journal says so.
  const fs::path small = fs::path(db.Folder()) / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") == 0) {
    ASSERT_LT(8192u, fs::file_size(whole));
    ASSERT_EQ(db.Run("Restore(\"" + archive + "\";\"small/into\")\nvOK:=OK"), 0);
    EXPECT_EQ(db.Number("vOK"), 0);
    std::ifstream again(fs::path(db.Folder()) / "Logs" / "Backup Journal.txt");
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(after.find("Result: the volume of the destination folder " + (small / "into").string() + " is full ("),
              std::string::npos) << after;
    ::umount2(small.c_str(), MNT_DETACH);
  }

  ASSERT_EQ(db.Run("Restore information(2;vCode;vText)"), 0);
  EXPECT_EQ(db.Number("vCode"), 0);
}

// The next scheduled backup as the scheduler computes it: hourly every 12 hours from 00:00 after
// a backup at 09:30 is 12:00 the same day.
TEST(BackupCommandsTest, NextScheduledBackup) {
  DatabaseCommandRunner db(R"(<base name="Shop"><table name="Item"><field name="name" type="10"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VBackupSettings& settings = GetScheduledBackupSettings();
  const VBackupSettings kept = settings;
  VBackupScheduler& scheduler = GetBackupScheduler();
  ASSERT_EQ(db.Run("Backup information(4;vDate;vTime)\nvYear:=Year of(vDate)"), 0);
  EXPECT_EQ(db.Number("vYear"), 0);  // never: no next time
  settings.frequency = 1;
  settings.hourlyEvery = 12;
  settings.hourlyStart = 0;
  nexa::sLONG year, month, day;
  WallClockParts(WallClockNow(), year, month, day);
  scheduler.SetReferenceTime(WallClockMilliseconds(year, month, day, 9, 30));
  ASSERT_EQ(db.Run("Backup information(4;vDate;vTime)\nvDay:=Day of(vDate)\nvYear:=Year of(vDate)"), 0);
  EXPECT_EQ(db.Number("vTime"), 12 * 3600);
  EXPECT_EQ(db.Number("vDay"), day);
  EXPECT_EQ(db.Number("vYear"), year);
  settings = kept;
  scheduler.SetReferenceTime(0);
}

// The restore information: nothing until a journal was integrated while a data file opened, then
// that moment's date and time of day.
TEST(BackupCommandsTest, RestoreInformationGivesTheLastIntegrationAtOpen) {
  DatabaseCommandRunner db(R"(<base name="Shop"><table name="Item"><field name="name" type="10"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  GetRestoreInfo().Clear();
  const char* read = "vDate:=!01/01/2000!\nvTime:=5\nRestore information(0;vDate;vTime)\nvYear:=Year of(vDate)\n"
                     "vMonth:=Month of(vDate)\nvDay:=Day of(vDate)\nRestore information(2;vNumber;vText)";
  ASSERT_EQ(db.Run(read), 0);
  EXPECT_EQ(db.Number("vYear"), 0);
  EXPECT_EQ(db.Number("vTime"), 0);
  EXPECT_EQ(db.Number("vNumber"), 0);
  EXPECT_EQ(db.Text("vText"), "");
  nexa::VTime when;
  when.FromLocalTime(2009, 3, 7, 9, 5, 7);
  GetRestoreInfo().SetDateFrom(when);
  GetRestoreInfo().SetTimeOfDayFrom(when);
  ASSERT_EQ(db.Run(read), 0);
  EXPECT_EQ(db.Number("vYear"), 2009);
  EXPECT_EQ(db.Number("vMonth"), 3);
  EXPECT_EQ(db.Number("vDay"), 7);
  EXPECT_EQ(db.Number("vTime"), 9 * 3600 + 5 * 60 + 7);
  // Another selector changes nothing.
  ASSERT_EQ(db.Run("vNumber:=9\nRestore information(1;vNumber;vText)"), 0);
  EXPECT_EQ(db.Number("vNumber"), 9);
  GetRestoreInfo().Clear();
}

}  // namespace
