// An application built from its sources with qzbuild and run by qzdeskrun, as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database/tests/OpenTestSupport.h"
#include "platform/storex/CDBQzBaseContext.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

const fs::path kBin = fs::path(QZ_BINARY_DIR) / "bin";

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and error
};

ProgramRun Execute(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "'" + (kBin / program).string() + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A source folder: two tables, a project method and the start-up and exit methods.
void WriteSources(const fs::path& source) {
  WriteText(source / "structure.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<base>\n"
            "  <table name=\"Customer\">\n"
            "    <field name=\"name\" type=\"10\" limiting_length=\"40\"/>\n"
            "    <field name=\"code\" type=\"4\"/>\n"
            "  </table>\n"
            "  <table name=\"Invoice\">\n"
            "    <field name=\"customer\" type=\"4\"/>\n"
            "    <field name=\"total\" type=\"6\"/>\n"
            "  </table>\n"
            "</base>\n");
  WriteText(source / "methods" / "Total.txt", "Declare real($0)\n$0:=[Invoice]total*2\n");
  WriteText(source / "database-methods" / "onStartup.txt", "ALERT(\"Hello from start-up\")\n$t:=\"and from a variable\"\nALERT($t)\n");
  WriteText(source / "database-methods" / "onExit.txt", "// nothing to save\n");
}

class QzOpenApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    source = dir.File("source");
    structure = dir.File("app/Shop.QZB");
    WriteSources(source);
    fs::create_directories(dir.File("app"));
    ProgramRun build = Execute("qzbuild", {source, structure});
    ASSERT_EQ(build.status, 0) << build.output;
  }

  TempDir dir;
  std::string source, structure;
};

TEST_F(QzOpenApplication, RunsAndExitsZeroThenReusesItsDataFile) {
  ProgramRun first = Execute("qzdeskrun", {structure});
  EXPECT_EQ(first.status, 0) << first.output;
  const std::string data = dir.File("app/Shop.QZD");
  ASSERT_TRUE(fs::exists(data)) << first.output;

  // A record saved between the runs is still there after the second: the data file was reused.
  {
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(structure);
    ASSERT_EQ(base->OpenDataFile(data, true), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    storex_test::AddRecord(*base->RetainTable(1), bc.Get(), {storex_test::Str("Ada"), storex_test::Int(7)});
    bc = nullptr;
    base->Close();
  }
  ProgramRun second = Execute("qzdeskrun", {structure});
  EXPECT_EQ(second.status, 0) << second.output;
  size_t dataFiles = 0;
  for (const auto& entry : fs::directory_iterator(dir.File("app")))
    if (entry.path().extension() == ".QZD") ++dataFiles;
  EXPECT_EQ(dataFiles, 1u);
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(structure, false);
  ASSERT_EQ(base->OpenDataFile(data, false), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  EXPECT_EQ(base->RetainTable(1)->CountRecords(bc.Get()), 1);
  bc = nullptr;
  base->Close();
}

TEST_F(QzOpenApplication, DataFileOptionNamesAnotherFile) {
  const std::string data = dir.File("elsewhere.QZD");
  ProgramRun run = Execute("qzdeskrun", {structure, "--data", data});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(data));
  EXPECT_FALSE(fs::exists(dir.File("app/Shop.QZD")));
}

// The start-up method runs in the application process's language context, through the
// interpreter and the command dispatcher; a text handed to a variable is owned once.
TEST_F(QzOpenApplication, StartUpMethodShowsItsAlert) {
  ProgramRun run = Execute("qzdeskrun", {structure});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Hello from start-up\nand from a variable\n"), std::string::npos) << run.output;
}

TEST_F(QzOpenApplication, FileThatIsNotAStructureFailsClearlyAndStaysAsItWas) {
  const std::string notes = dir.File("Notes.QZB");
  WriteText(notes, "shopping list: bread, milk\n");
  ProgramRun run = Execute("qzdeskrun", {notes});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("The file is not a structure file, or it is damaged."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("could not be opened"), std::string::npos) << run.output;
  EXPECT_EQ(FileBytes(notes), "shopping list: bread, milk\n");
  EXPECT_FALSE(fs::exists(dir.File("Notes.QZD")));
}

TEST_F(QzOpenApplication, DataFileOfAnotherStructureFailsClearlyAndNoFileChanges) {
  const std::string other = dir.File("other/Other.QZB");
  fs::create_directories(dir.File("other"));
  ASSERT_EQ(Execute("qzbuild", {source, other}).status, 0);
  ASSERT_EQ(Execute("qzdeskrun", {other}).status, 0);
  ASSERT_EQ(Execute("qzdeskrun", {structure}).status, 0);
  const std::string otherData = dir.File("other/Other.QZD"), data = dir.File("app/Shop.QZD");
  const std::string before[] = {FileBytes(structure), FileBytes(data), FileBytes(other), FileBytes(otherData)};

  ProgramRun run = Execute("qzdeskrun", {structure, "--data", otherData});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("The data file does not belong to this structure."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The database \"Shop.QZB\" could not be opened."), std::string::npos) << run.output;
  const std::string after[] = {FileBytes(structure), FileBytes(data), FileBytes(other), FileBytes(otherData)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

// A data file another program has open (as a second copy of the program started on it has) is
// reported as in use, and the run stops there: it is not taken for damaged, so neither the
// maintenance center nor a restore of the last backup over the other program's file follows.
TEST_F(QzOpenApplication, ADataFileInUseStopsTheRunWithoutRepairOrRestore) {
  ASSERT_EQ(Execute("qzdeskrun", {structure}).status, 0);
  const std::string data = dir.File("app/Shop.QZD");
  auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.File("app"))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  const std::string bytes = FileBytes(data);
  const int fd = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ProgramRun run = Execute("qzdeskrun", {structure});
  ::close(fd);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("The data file is used by another process."), std::string::npos) << run.output;
  // The program's last word says why too.
  EXPECT_NE(run.output.find("could not be opened: its data file " + data + " is in use by another program"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("maintenance center"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("damaged"), std::string::npos) << run.output;
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(FileBytes(data), bytes);
}

// A method stopped by an error still fails the program when the run ends in the maintenance
// center: here the start-up method asks for a data file that cannot be opened, then stops on a
// missing one (its error is answered Abort); the next run tells the damaged file and that the
// database was not opened, alerts that the center opens, then shows it, closed by the event script.
TEST_F(QzOpenApplication, MethodStoppedBeforeTheCenterStillFailsTheRun) {
  WriteText(fs::path(source) / "database-methods" / "onStartup.txt",
            "$folder:=Substring(Data file path;1;Length(Data file path)-Length(\"Shop.QZD\"))\n"
            "Text to document($folder+\"Broken.QZD\";\"not a data file\")\n"
            "Open data file($folder+\"Broken.QZD\")\n"
            "Open data file($folder+\"Missing.QZD\")\n");
  ASSERT_EQ(Execute("qzbuild", {source, structure}).status, 0);
  const std::string events = dir.File("center.events");
  WriteText(events, "expect-window Runtime error\nclick bAbort\nexpect-window Runtime error\nclick bContinue\n"
                    "expect-window Runtime error\nclick bContinue\nexpect-window Alert\nkey Return\n"
                    "expect-window SecureCenter_01\nclick b_Close\n");
  ProgramRun run = Execute("qzdeskrun", {"--display=headless", "--events", events, structure, "--data", dir.File("app/Shop.QZD")});
  EXPECT_NE(run.output.find("Runtime error"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the maintenance center opens instead"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 method stopped on a runtime error"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 1) << run.output;
}

// A recursion of a method of numbers deeper than the stack, under an error method, stops one
// chain of calls: the run counts one method stopped, interpreted and compiled.
TEST_F(QzOpenApplication, AStackErrorUnderAnErrorMethodCountsOneMethodStopped) {
  WriteText(fs::path(source) / "methods" / "Depth.txt", "If ($1>0)\n  $0:=Depth($1-1)+1\nElse\n  $0:=0\nEnd if\n");
  WriteText(fs::path(source) / "methods" / "Catch.txt", "ALERT(\"caught \"+String(Error))\n");
  WriteText(fs::path(source) / "database-methods" / "onStartup.txt",
            "On error call(\"Catch\")\n$x:=Depth(1000)\n$x:=Depth(3000000)\nALERT(\"not reached\")\n");
  ASSERT_EQ(Execute("qzbuild", {source, structure}).status, 0);
  ProgramRun compile = Execute("qzdeskrun", {"--design", "--compile", structure});
  ASSERT_EQ(compile.status, 0) << compile.output;
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{structure}, {"--compiled", structure}}) {
    ProgramRun run = Execute("qzdeskrun", arguments);
    EXPECT_NE(run.output.find("caught -9996\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not reached"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qzdeskrun: 1 method stopped on a runtime error\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
  }
}

}  // namespace
