// Processes started by methods, semaphores between them, sets kept in documents, outside programs
// and the spell checker, each driven through method text as an application uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "legacy/compat/VHunSpellCheckerClient.h"
#include "runtime/QzProcessAPI.h"
#include "platform/fundus/VSystem.h"
#include "runtime/VQzScheduler.h"

namespace {

namespace fs = std::filesystem;

class ProcessCommands : public ::testing::Test {
 protected:
  std::unique_ptr<DatabaseCommandRunner> db;

  void SetUp() override {
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    db = std::make_unique<DatabaseCommandRunner>(
        R"(<base name="Procs"><table name="Item"><field name="name" type="10"/></table></base>)",
        std::map<std::string, std::string>{
            // Waits until told to stop, letting the others run meanwhile.
            {"methods/Idle.txt", "While (Not(<>vStop))\rDelay process(Current process;1)\rEnd while"},
            // Keeps a variable of its own, and shows at the end what others made of it.
            {"methods/Keeper.txt",
             "vMine:=\"kept here\"\rWhile (Not(<>vStop))\rDelay process(Current process;1)\rEnd while\r"
             "<>vSeen:=vMine"},
            {"methods/Probe.txt",
             "Text array($aL;0)\rReal array($aV;0)\rReal array($aS;0)\rMemory report(1;$aL;$aV;$aS)\r"
             "<>vStack:=$aV{7}\r<>vFree:=$aV{8}\r<>vProbeKind:=$aL{7}"},
            // Each reads the counter, gives way, then writes it back one higher: without the
            // semaphore the other process's increments in between are lost.
            {"methods/Count.txt",
             "Declare boolean($1)\rFor ($i;1;10000)\rIf ($1)\rWhile (Semaphore(\"$counter\"))\r"
             "Delay process(Current process;0)\rEnd while\rEnd if\r$v:=<>vCount\r"
             "Delay process(Current process;0)\r<>vCount:=$v+1\rIf ($1)\rClear semaphore(\"$counter\")\r"
             "End if\rEnd for"},
            {"methods/Hold.txt",
             "<>vHeld:=Not(Semaphore(\"$long\"))\rFor ($i;1;5)\rDelay process(Current process;0)\rEnd for\r"
             "Clear semaphore(\"$long\")"},
            // A wait of about twenty hours: in 32 bits its milliseconds would wrap to 704.
            {"methods/WaitLong.txt", "<>vTaken:=Not(Semaphore(\"$long\";4294968))"},
        });
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  void TearDown() override {
    db->Run("<>vStop:=True");
    RunUntilEnded();
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    db.reset();
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
  }
  static void RunUntilEnded() { DatabaseCommandRunner::RunUntilProcessesEnded(); }
  static taskuser* Record(nexa::sLONG number) { return LanguageProcessTable::Get().FindByProcessNumber(number); }
};

TEST_F(ProcessCommands, ASmallStackGetsTheFloorAndTheFreeStackIsTheFibersOwn) {
  ASSERT_EQ(db->Run("vP:=New process(\"Probe\";1000;\"probe\")"), 0);
  ASSERT_GT(db->Number("vP"), 0);
  RunUntilEnded();
  ASSERT_EQ(db->Run("vStack:=<>vStack\rvFree:=<>vFree\rvLabel:=<>vProbeKind"), 0);
  EXPECT_EQ(db->Text("vLabel"), "Stack memory");
  // The interpreter's deepest recursion in these tests needs megabytes, not a thousand bytes.
  EXPECT_GE(db->Number("vStack"), 16.0 * 1024 * 1024);
  EXPECT_GT(db->Number("vFree"), 0);
  EXPECT_LT(db->Number("vFree"), db->Number("vStack"));
}

TEST_F(ProcessCommands, KindsNamesAndStates) {
  ASSERT_EQ(db->Run("<>vStop:=False\rvLocal:=New process(\"Idle\";0;\"$local\")\r"
                    "vShared:=New process(\"Idle\";0;\"Worker\")"),
            0);
  nexa::sLONG local = nexa::sLONG(db->Number("vLocal")), shared = nexa::sLONG(db->Number("vShared"));
  ASSERT_GT(local, 0);
  ASSERT_GT(shared, local);
  ASSERT_NE(Record(local), nullptr);
  EXPECT_EQ(Record(local)->GetKind(), 14);
  EXPECT_EQ(Record(shared)->GetKind(), 15);
  for (int i = 0; i < 5; ++i) SchedulerRound(false, true);
  // With `*` a running process of that name (in any case) is answered, and none is made.
  ASSERT_EQ(db->Run("vAgain:=New process(\"Idle\";0;\"worker\";*)\rvFound:=Process number(\"WORKER\")\r"
                    "vNone:=Process number(\"nobody\")"),
            0);
  EXPECT_EQ(db->Number("vAgain"), shared);
  EXPECT_EQ(db->Number("vFound"), shared);
  EXPECT_EQ(db->Number("vNone"), 0);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 2);
  ASSERT_EQ(db->Run("vZero:=Process state(0)\rvNegative:=Process state(-3)\rvBeyond:=Process state(999)\r"
                    "vRunning:=Process state(vShared)"),
            0);
  EXPECT_EQ(db->Number("vZero"), -100);
  EXPECT_EQ(db->Number("vNegative"), -100);
  EXPECT_EQ(db->Number("vBeyond"), -100);
  EXPECT_GE(db->Number("vRunning"), 0);
  ASSERT_EQ(db->Run("vName:=\"x\"\rvState:=7\rvTime:=5\rProcess properties(999;vName;vState;vTime)"), 0);
  EXPECT_EQ(db->Text("vName"), "");
  EXPECT_EQ(db->Number("vState"), -100);
  EXPECT_EQ(db->Number("vTime"), 5) << "the time is left alone";
  // A method that does not exist is error 21 and no process.
  EXPECT_EQ(db->Run("vMissing:=New process(\"NoSuchMethod\";0;\"m\")"), 21);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 2);
  ASSERT_EQ(db->Run("<>vStop:=True"), 0);
  RunUntilEnded();
  ASSERT_EQ(db->Run("vAfter:=New process(\"Idle\";0;\"worker\";*)"), 0);
  EXPECT_GT(db->Number("vAfter"), 0) << "once it ended, the name makes a new process";
}

TEST_F(ProcessCommands, VariablesOfAnotherProcessAreReadAndWritten) {
  ASSERT_EQ(db->Run("<>vStop:=False\r<>vSeen:=\"\"\rvP:=New process(\"Keeper\";0;\"keeper\")"), 0);
  for (int i = 0; i < 5; ++i) SchedulerRound(false, true);
  ASSERT_EQ(db->Run("vUsers:=Count user processes\rvGot:=\"\"\rGet process variables(vP;vMine;vGot)\r"
                    "Set process variables(vP;vMine;\"written from outside\")\r"
                    "vNobody:=\"left\"\rGet process variables(999;vMine;vNobody)"),
            0);
  EXPECT_EQ(db->Number("vUsers"), 1);
  EXPECT_EQ(db->Text("vGot"), "kept here");
  EXPECT_EQ(db->Text("vNobody"), "left") << "no such process: nothing copied";
  ASSERT_EQ(db->Run("<>vStop:=True"), 0);
  RunUntilEnded();
  ASSERT_EQ(db->Run("vSeen:=<>vSeen"), 0);
  EXPECT_EQ(db->Text("vSeen"), "written from outside");
}

TEST_F(ProcessCommands, TheSemaphoreIsWhatKeepsTheCounterExact) {
  struct Case {
    const char* guarded;
    bool exact;
  } cases[] = {{"True", true}, {"False", false}};
  for (const Case& c : cases) {
    ASSERT_EQ(db->Run(std::string("<>vCount:=0\rvA:=New process(\"Count\";0;\"a\";") + c.guarded +
                      ")\rvB:=New process(\"Count\";0;\"b\";" + c.guarded + ")"),
              0);
    RunUntilEnded();
    ASSERT_EQ(db->Run("vCount:=<>vCount\rvLeft:=Test semaphore(\"$counter\")"), 0);
    if (c.exact)
      EXPECT_EQ(db->Number("vCount"), 20000);
    else
      EXPECT_LT(db->Number("vCount"), 20000) << "unguarded increments are lost";
    EXPECT_EQ(db->Number("vLeft"), 0) << c.guarded;
  }
}

TEST_F(ProcessCommands, ALongWaitInTicksIsNotCutShort) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install{&clock};
  ASSERT_EQ(db->Run("<>vTaken:=False\rvH:=New process(\"Hold\";0;\"holder\")"), 0);
  SchedulerRound(false, true);
  // Taken by another process: without a wait the answer is true at once.
  ASSERT_EQ(db->Run("vBusy:=Semaphore(\"$long\";0)\rvW:=New process(\"WaitLong\";0;\"waiter\")"), 0);
  EXPECT_EQ(db->Number("vBusy"), 1);
  // A second passes between rounds while the holder keeps the semaphore for five of them.
  for (int i = 0; i < 100 && LanguageProcessTable::Get().GetCount() > 0; ++i) {
    clock.AdvanceTicks(60);
    SchedulerRound(false, true);
  }
  ASSERT_EQ(db->Run("vHeld:=<>vHeld\rvTaken:=<>vTaken"), 0);
  EXPECT_EQ(db->Number("vHeld"), 1);
  EXPECT_EQ(db->Number("vTaken"), 1) << "the waiter waits for the holder instead of giving up";
  // A free one is taken; cleared, it no longer tests as taken.
  ASSERT_EQ(db->Run("vFirst:=Semaphore(\"$now\")\rClear semaphore(\"$now\")\r"
                    "vTest:=Test semaphore(\"$now\")"),
            0);
  EXPECT_EQ(db->Number("vFirst"), 0);
  EXPECT_EQ(db->Number("vTest"), 0);
}

// Sets in documents.

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class SetDocuments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDb = new DatabaseCommandRunner(
        R"(<base name="Sets"><table name="Item"><field name="name" type="10"/></table></base>)");
    ASSERT_TRUE(sDb->IsOpen()) << sDb->Problems();
    ASSERT_EQ(sDb->Run("For ($i;1;6)\rCreate record([Item])\r[Item]name:=String($i)\rSave record([Item])\r"
                       "End for"),
              0);
  }
  static void TearDownTestSuite() {
    delete sDb;
    sDb = nullptr;
  }
  std::string Path(const char* name) { return (fs::path(sDb->Folder()) / name).string(); }
  // The record numbers a set holds, through a boolean array of the table.
  std::string Members(const char* set) {
    EXPECT_EQ(sDb->Run(std::string("Boolean array(aIn;0)\rSet to boolean array(aIn;\"") + set +
                       "\")\rvList:=\"\"\rFor ($i;0;Size of array(aIn)-1)\rIf (aIn{$i})\r"
                       "vList:=vList+String($i)+\" \"\rEnd if\rEnd for"),
              0);
    return sDb->Text("vList");
  }
  static inline DatabaseCommandRunner* sDb = nullptr;
};

TEST_F(SetDocuments, ASavedSetLoadsBackWithTheSameRecordsFromEitherByteOrder) {
  const std::string path = Path("chosen.set");
  ASSERT_EQ(sDb->Run("Longint array(aWant;3)\raWant{1}:=1\raWant{2}:=3\raWant{3}:=4\r"
                     "Create set from array([Item];aWant;\"Chosen\")\rSave set([Item];\"Chosen\";\"" +
                     path + "\")\rvOK:=OK"),
            0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(Members("Chosen"), "1 3 4 ");
  const std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "no bitmap";
  const std::string tag = bytes.substr(8, 4);
  const bool little = tag == "70ZQ";
  EXPECT_TRUE(tag == "QZ07" || little) << tag;
  EXPECT_EQ(bytes.substr(12, 2), little ? std::string("\x01\x00", 2) : std::string("\x00\x01", 2)) << "version 1";

  ASSERT_EQ(sDb->Run("Load set([Item];\"Back\";\"" + path + "\")\rvOK:=OK"), 0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(Members("Back"), "1 3 4 ");

  // The same set written in the other byte order: the tag reads reversed and the rest follows it.
  std::string swapped = bytes.substr(0, 8);
  auto reversed = [&](size_t at, size_t n) {
    std::string part = bytes.substr(at, n);
    return std::string(part.rbegin(), part.rend());
  };
  swapped += reversed(8, 4) + reversed(12, 2) + reversed(14, 2);
  for (size_t at = 16; at + 4 <= bytes.size(); at += 4) swapped += reversed(at, 4);
  const std::string other = Path("other-order.set");
  WriteBytes(other, swapped);
  ASSERT_EQ(sDb->Run("Load set([Item];\"Other\";\"" + other + "\")\rvOK:=OK"), 0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(Members("Other"), "1 3 4 ");

  // Eight bytes alone hold an empty set.
  const std::string empty = Path("empty.set");
  WriteBytes(empty, std::string(8, '\0'));
  ASSERT_EQ(sDb->Run("Load set([Item];\"Empty\";\"" + empty + "\")\rvN:=Records in set(\"Empty\")"), 0);
  EXPECT_EQ(sDb->Number("vN"), 0);
}

TEST_F(SetDocuments, ArraysStartAtElementOneAndClearingAMissingSetIsNoError) {
  ASSERT_EQ(sDb->Run("Longint array(aOnlyZero;0)\raOnlyZero{0}:=5\rCreate set from array([Item];aOnlyZero;\"Zero\")\r"
                     "vN:=Records in set(\"Zero\")"),
            0);
  EXPECT_EQ(sDb->Number("vN"), 0) << "element 0 is not a record";
  EXPECT_EQ(sDb->Run("Clear set(\"NeverMade\")"), 0);
}

TEST_F(SetDocuments, TheKeptRecordIsWrittenBigEndianAndComesBackCurrent) {
  const std::string path = Path("kept.set");
  ASSERT_EQ(sDb->Run("All records([Item])\rGo to selected record([Item];4)\rvKept:=Record number([Item])\r"
                     "Create set([Item];\"Whole\")\rSave set([Item];\"Whole\";\"" +
                     path + "\")"),
            0);
  const nexa::sLONG kept = nexa::sLONG(sDb->Number("vKept"));
  ASSERT_GT(kept, 0);
  const std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0", 3) + char(kept));
  ASSERT_EQ(sDb->Run("Go to selected record([Item];1)\rLoad set([Item];\"Again\";\"" + path +
                     "\")\rUse set(\"Again\")\rvNow:=Record number([Item])\rvN:=Records in selection([Item])"),
            0);
  EXPECT_EQ(sDb->Number("vNow"), kept) << "the set's kept record is loaded";
  EXPECT_EQ(sDb->Number("vN"), 6);
}

TEST_F(SetDocuments, BadDocumentsAndFoldersAreErrorsAndKeepTheSet) {
  const std::string path = Path("good.set");
  ASSERT_EQ(sDb->Run("Longint array(aWant;1)\raWant{1}:=2\rCreate set from array([Item];aWant;\"Kept\")\r"
                     "Save set([Item];\"Kept\";\"" +
                     path + "\")"),
            0);
  const std::string good = ReadBytes(path);
  ASSERT_GE(good.size(), 16u);
  const bool little = good.substr(8, 4) == "70ZQ";
  std::string badTag = good, badVersion = good;
  badTag.replace(8, 4, "ZQ07");
  badVersion[little ? 12 : 13] = 2;
  struct Case {
    const char* file;
    std::string bytes;
    double code;  // what Error holds: the document code
  } cases[] = {{"tag.set", badTag, -1}, {"version.set", badVersion, -2}, {"short.set", good.substr(0, 5), -1}};
  for (const Case& c : cases) {
    WriteBytes(Path(c.file), c.bytes);
    EXPECT_EQ(sDb->Run("vError:=0\rLoad set([Item];\"Kept\";\"" + Path(c.file) + "\")\rvOK:=OK"), c.code) << c.file;
    EXPECT_EQ(sDb->Number("vOK"), 0) << c.file;
    EXPECT_EQ(Members("Kept"), "2 ") << c.file << ": the set is left as it was";
  }
  EXPECT_EQ(sDb->Run("Save set([Item];\"Kept\";\"" + Path("no/such/folder/x.set") + "\")\rvOK:=OK"), -120);
  EXPECT_EQ(sDb->Number("vOK"), 0);
  EXPECT_EQ(ReadBytes(path), good);
}

// Outside programs.

class LaunchProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDb = new DatabaseCommandRunner(R"(<base name="Run"><table name="Item"><field name="name" type="10"/></table></base>)");
    ASSERT_TRUE(sDb->IsOpen()) << sDb->Problems();
  }
  static void TearDownTestSuite() {
    delete sDb;
    sDb = nullptr;
  }
  static inline DatabaseCommandRunner* sDb = nullptr;
};

TEST_F(LaunchProgram, ArgumentsGoAsAVectorAndOutputAndExitStatusComeBack) {
  const fs::path marker = fs::path(sDb->Folder()) / "must-stay";
  WriteBytes(marker, "x");
  // A shell would run the second command; as one argument it is only printed.
  ASSERT_EQ(sDb->Run("vOut:=\"\"\rLaunch program(\"/bin/echo 'a; rm " + marker.string() +
                     "' b\";\"\";vOut)\rvOK:=OK"),
            0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(sDb->Text("vOut"), "a; rm " + marker.string() + " b\n");
  EXPECT_TRUE(fs::exists(marker));
  // Each argument arrives whole: the count and the first one.
  sDb->SetText("vLine", R"(/bin/sh -c 'printf "%s|%s|" "$#" "$1"' x '; rm -rf /' two)");
  ASSERT_EQ(sDb->Run("Launch program(vLine;\"\";vOut)"), 0);
  EXPECT_EQ(sDb->Text("vOut"), "2|; rm -rf /|");
  // The exit status decides OK; standard error comes back apart.
  ASSERT_EQ(sDb->Run("vErr:=\"\"\rLaunch program(\"/bin/sh -c 'echo oops >&2; exit 3'\";\"\";vOut;vErr)\rvOK:=OK"), 0);
  EXPECT_EQ(sDb->Number("vOK"), 0);
  EXPECT_EQ(sDb->Text("vErr"), "oops\n");
  // Standard input, as text and as a BLOB.
  ASSERT_EQ(sDb->Run("Launch program(\"/bin/cat\";\"fed in\";vOut)\rvOK:=OK"), 0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(sDb->Text("vOut"), "fed in");
  sDb->SetBytes("vIn", std::string("\x00\x01\xFF", 3));
  ASSERT_EQ(sDb->Run("Declare BLOB(vBack)\rLaunch program(\"/bin/cat\";vIn;vBack)"), 0);
  EXPECT_EQ(sDb->Bytes("vBack"), std::string("\x00\x01\xFF", 3));
  // A program that cannot start, and an empty command line.
  ASSERT_EQ(sDb->Run("Launch program(\"/no/such/program\")\rvMissing:=OK\rLaunch program(\"\")\rvEmpty:=OK"), 0);
  EXPECT_EQ(sDb->Number("vMissing"), 0);
  EXPECT_EQ(sDb->Number("vEmpty"), 0);
}

TEST_F(LaunchProgram, LargeOutputIsReadWhole) {
  ASSERT_EQ(sDb->Run("Declare BLOB(vBig)\rLaunch program(\"/usr/bin/head -c 50000 /dev/zero\";\"\";vBig)\rvN:=BLOB size(vBig)"),
            0);
  EXPECT_EQ(sDb->Number("vN"), 50000);
}

TEST_F(LaunchProgram, OptionsServeOneLaunchOnly) {
  const std::string folder = sDb->Folder();
  sDb->SetText("vLine", R"(/bin/sh -c 'pwd; echo "$GREETING"')");
  ASSERT_EQ(sDb->Run("Set environment variable(\"_QZ_OPTION_CURRENT_DIRECTORY\";\"" + folder +
                     "\")\rSet environment variable(\"GREETING\";\"hello there\")\rLaunch program(vLine;\"\";vOut)"),
            0);
  EXPECT_EQ(sDb->Text("vOut"), fs::canonical(folder).string() + "\nhello there\n");
  sDb->SetText("vLine", R"(/bin/sh -c 'echo "[$GREETING]"')");
  ASSERT_EQ(sDb->Run("Launch program(vLine;\"\";vOut)"), 0);
  EXPECT_EQ(sDb->Text("vOut"), "[]\n") << "the variables applied to the launch before only";
  // Not waiting: the output variable is left alone.
  ASSERT_EQ(sDb->Run("vOut:=\"before\"\rSet environment variable(\"_QZ_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"false\")\r"
                     "Launch program(\"/bin/echo late\";\"\";vOut)\rvOK:=OK"),
            0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(sDb->Text("vOut"), "before");
  // The targets must be variables: an expression is refused before anything starts (a literal
  // is refused when the method is built).
  EXPECT_EQ(sDb->Run("Launch program(\"/bin/echo x\";\"\";\"lit\"+\"eral\")"), 59);
  EXPECT_EQ(sDb->Run("Launch program(\"/bin/echo x\";\"\";\"literal\")"), -1);
}

// The spell checker as the application sets it up, on the system's English dictionary.

class SpellCommands : public LaunchProgram {
 protected:
  void SetUp() override {
    const fs::path folder = fs::path(sDb->Folder());
    fs::create_directories(folder / "user");
    nexa::SpellCheckerStartUp(nexa::VFilePath(nexa::VString(((folder / "program").string() + "/").c_str())),
                              nexa::VFilePath(nexa::VString(((folder / "user").string() + "/").c_str())), -2);
  }
  void TearDown() override { nexa::SpellCheckerShutdown(); }
};

TEST_F(SpellCommands, MisspeltEnglishWordsGetSuggestionsAndCorrectOnesNone) {
  ASSERT_EQ(sDb->Run("Set spell dictionary(\"en_US\")\rvOK:=OK"), 0);
  ASSERT_EQ(sDb->Number("vOK"), 1) << "hunspell-en-us is installed";
  ASSERT_EQ(sDb->Run("Text array(aGuess;0)\rCheck spelling(\"A recieved letter\";vAt;vLength;1;aGuess)\r"
                     "vOK:=OK\rvN:=Size of array(aGuess)\rvFound:=Find in array(aGuess;\"received\")"),
            0);
  EXPECT_EQ(sDb->Number("vOK"), 0);
  EXPECT_EQ(sDb->Number("vAt"), 3);
  EXPECT_EQ(sDb->Number("vLength"), 8);
  EXPECT_GT(sDb->Number("vN"), 0);
  EXPECT_GT(sDb->Number("vFound"), 0);
  ASSERT_EQ(sDb->Run("Check spelling(\"A received letter\";vAt;vLength;1;aGuess)\rvOK:=OK\r"
                     "vN:=Size of array(aGuess)"),
            0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(sDb->Number("vAt"), 0);
  EXPECT_EQ(sDb->Number("vLength"), 0);
  EXPECT_EQ(sDb->Number("vN"), 0);
  // Starting beyond the last misspelt word finds nothing; the first word is found at 1.
  ASSERT_EQ(sDb->Run("Check spelling(\"Recieved a letter\";vAt;vLength;12)\rvOK:=OK"), 0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(sDb->Number("vAt"), 0);
  ASSERT_EQ(sDb->Run("Check spelling(\"Recieved a letter\";vAt;vLength;1)\rvOK:=OK"), 0);
  EXPECT_EQ(sDb->Number("vAt"), 1);
  EXPECT_EQ(sDb->Number("vLength"), 8);
  // The dictionary list has the English one, with its language; its identifier selects it again.
  ASSERT_EQ(sDb->Run("Longint array(aIDs;0)\rText array(aNames;0)\rText array(aLanguages;0)\rSpell dictionary list(aIDs;aNames;aLanguages)\rvAt:=Find in array(aNames;\"en_US\")\r"
                     "vID:=0\rvLanguage:=\"\"\rIf (vAt>0)\rvID:=aIDs{vAt}\rvLanguage:=aLanguages{vAt}\rEnd if\r"
                     "Set spell dictionary(\"xx_NONE\")\rvBad:=OK\rSet spell dictionary(vID)\rvOK:=OK\r"
                     "vCurrent:=Current spell dictionary"),
            0);
  ASSERT_GT(sDb->Number("vAt"), 0);
  EXPECT_NE(sDb->Text("vLanguage"), "unknown");
  EXPECT_EQ(sDb->Number("vBad"), 0);
  EXPECT_EQ(sDb->Number("vOK"), 1);
  EXPECT_EQ(sDb->Number("vCurrent"), sDb->Number("vID"));
  // Learning from an empty array learns nothing and is no error.
  EXPECT_EQ(sDb->Run("Text array(aNone;0)\rLearn spelling(aNone)"), 0);
}

}  // namespace
