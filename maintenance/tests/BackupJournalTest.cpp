// The backup journal's files and line forms: the newest numbered file continued, a file that
// would pass its limit continued in the next one, lines cut at their limit, blocks as written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "maintenance/VBackupJournal.h"
#include "platform/storex/DBQzErrors.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;

class BackupJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qzjournalXXXXXX").string();
    fRoot = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(fRoot); }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  fs::path fRoot;
};

TEST_F(BackupJournalTest, WritingGoesOnInTheNewestFile) {
  for (const char* name : {"Journal[001].txt", "Journal[007].txt", "Journal[x].txt", "Other[009].txt"})
    std::ofstream(fRoot / name) << "old\r\n";
  VBackupJournal journal((fRoot / "Journal.txt").string());
  EXPECT_EQ(journal.GetPath(), (fRoot / "Journal[007].txt").string());
  EXPECT_EQ(journal.WriteLine("new"), VE_OK);
  EXPECT_EQ(Read(fRoot / "Journal[007].txt"), "old\r\nnew\r\n");
  VBackupJournal fresh((fRoot / "sub" / "Journal.txt").string());
  EXPECT_EQ(fresh.WriteLine("first"), VE_OK);
  EXPECT_EQ(Read(fRoot / "sub" / "Journal.txt"), "first\r\n");
}

TEST_F(BackupJournalTest, AFullFileGoesOnInTheNext) {
  fs::path full = fRoot / "Journal.txt";
  std::ofstream(full, std::ios::binary) << std::string(10485700, 'x');
  VBackupJournal journal(full.string());
  EXPECT_EQ(journal.WriteLine(std::string(98, 'y')), VE_OK);  // 100 bytes with its CR LF
  EXPECT_EQ(fs::file_size(full), 10485700u);
  EXPECT_EQ(Read(fRoot / "Journal[002].txt"), std::string(98, 'y') + "\r\n");
  // A long line is cut, its CR LF included in the limit.
  EXPECT_EQ(journal.WriteLine(std::string(5000, 'z')), VE_OK);
  EXPECT_EQ(fs::file_size(fRoot / "Journal[002].txt"), 100u + VBackupJournal::kMaxLineBytes);
  // Without a file nothing is written and every block says so.
  VBackupJournal none{std::string()};
  EXPECT_EQ(ErrorCode(none.LogSchedulerStarted()), 204);
  EXPECT_EQ(ErrorCode(none.GetLastError()), 204);
}

TEST_F(BackupJournalTest, BlocksAndResultLines) {
  VBackupJournal journal((fRoot / "Journal.txt").string());
  VTime t;
  t.FromLocalTime(2026, 3, 5, 9, 7, 2);
  VString time;
  t.GetStringLocalTime(time);
  const std::string at = time.ToUTF8();
  journal.LogFullBackup("/b/Inv[0001].QBK", {}, "", {}, {"/a/pic.jpg,0", "/a/gone.txt," + std::to_string(MakeVError(kCOMPONENT_NEXA, 600))},
                        t, t, t);
  journal.LogAutomaticLogIntegration(VE_OK, VString("/d/Inv.data"), VString("/d/Inv.journal"), t, t);
  journal.LogManualLogIntegration(MakeVError(kCOMPONENT_NEXA, 600), VString("/d/Inv.data"), VString(), t, t);
  journal.LogAutomaticRestore(VString("/b/Inv[0001].QBK"), t, t, MakeVError(0, 2));
  journal.LogAutomaticLogIntegration(MakeDBError(kDBErr_JournalAhead), VString("/d/Inv.data"), VString("/d/Inv.journal"), t, t);
  journal.LogNewLogFile(t);
  EXPECT_EQ(Read(fRoot / "Journal.txt"),
            "*** Full Backup\r\nCreating archive : /b/Inv[0001].QBK\r\nAttachment(s): \r\n\t/a/pic.jpg [OK]\r\n"
            "\t/a/gone.txt [NOT FOUND]\r\nScheduled " + at + "\r\nStarting " + at + "\r\nEnding " + at + "\r\n\r\n"
            "*** Automatic log integration\r\nData file : /d/Inv.data\r\nLog file : /d/Inv.journal\r\nStarting : " + at +
            "\r\nEnding : " + at + "\r\nResult: OK\r\n\r\n"
            "*** Manual log integration\r\nData file : /d/Inv.data\r\nStarting : " + at + "\r\nEnding : " + at +
            "\r\nResult: file not found\r\n\r\n"
            "*** Automatic Full Backup Restore\r\nRestoring from: /b/Inv[0001].QBK\r\nStarting: " + at + "\r\nEnding: " + at +
            "\r\nResult: Failed  - code 2 - Native code 2 '" + std::strerror(2) + "'\r\n\r\n"
            // An error of a component: its code and its text, not the value carrying both.
            "*** Automatic log integration\r\nData file : /d/Inv.data\r\nLog file : /d/Inv.journal\r\nStarting : " + at +
            "\r\nEnding : " + at + "\r\nResult: Failed  - error 1178 (dbmg): " + GetDBErrorText(kDBErr_JournalAhead) +
            "\r\n\r\n"
            "*** New log file created.\r\nStarting : " + at + "\r\n\r\n");
}

}  // namespace
