#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommandTable.h"
#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/CommandTestSupport.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

namespace {

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors go to an error method, so the status is the error's code.
    fRunner.Define("OnErr", "vError:=Error");
    fContext.SetErrorHandlerName(nexa::VString("OnErr"));
  }
  nexa::sWORD Execute(sLONG command, ValueCell* result = nullptr, sLONG count = 0, void** parameters = nullptr) {
    CommandCall call;
    call.result = result ? result : &fResult;
    call.block = &fBlock;
    call.command = command;
    call.parameterCount = count;
    call.parameters = parameters;
    nexa::sWORD status = ExecuteCommand(call);
    SetPendingLanguageErrorCode(0);
    return status;
  }
  CommandTextRunner fRunner;
  VStandaloneLanguageContext& fContext = fRunner.fContext;
  calcblock fBlock{&fContext, nullptr};
  ValueCell fResult{VT_UNDEFINED, 0, {}};
};

TEST_F(Dispatcher, NumbersWithoutACommandRaise33) {
  for (sLONG command : {0, -5, 1313, 69, 92, 115, 130, 600 - 1, 1311})
    EXPECT_EQ(Execute(command), kCmdErrNoSuchCommand) << command;
}

TEST_F(Dispatcher, NoOperationNumbersReturnZero) {
  for (sLONG command : {64, 211, 1275, 1276}) {
    ValueCell result{VT_UNDEFINED, 0, {}};
    EXPECT_EQ(Execute(command, &result), 0) << command;
    EXPECT_EQ(result.type, VT_UNDEFINED);
  }
}

TEST_F(Dispatcher, TrueAndFalseWriteTheCellDirectly) {
  ValueCell result{VT_REAL, 0, {}};
  result.u.real = 3.5;
  EXPECT_EQ(Execute(214, &result), 0);
  EXPECT_EQ(result.type, VT_BOOLEAN);
  EXPECT_EQ(result.u.boolean, 1);
  EXPECT_EQ(Execute(215, &result), 0);
  EXPECT_EQ(result.type, VT_BOOLEAN);
  EXPECT_EQ(result.u.boolean, 0);
}

TEST_F(Dispatcher, UnbuiltCommandsSayNotAvailableNever33) {
  // Every command whose handler is not built yet (the list beside this test) says so.
  for (sLONG command = 1; command <= kLastCommandNumber; ++command) {
    if (!IsCommandAvailable(command)) {
      EXPECT_EQ(Execute(command), kErrCommandNotAvailable) << command;
    }
  }
  // The last of them to be built, the legacy resource commands, run.
  for (sLONG command : {496, 497, 517}) EXPECT_TRUE(IsCommandAvailable(command)) << command;
}

// Only the commands of subsystems not built yet answer "not available": the list beside this test
// names them, and a command that gets built leaves it.
TEST_F(Dispatcher, OnlyTheListedCommandsAreNotAvailable) {
  std::ifstream list(QZ_SOURCE_DIR "/commands/tests/unbuilt-commands.txt");
  ASSERT_TRUE(list) << "the list of commands not built yet is missing";
  std::set<sLONG> listed;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    sLONG number = 0;
    ASSERT_TRUE(in >> number) << line;
    listed.insert(number);
  }
  std::set<sLONG> unavailable;
  for (sLONG command = 1; command <= kLastCommandNumber; ++command)
    if (!IsCommandAvailable(command)) unavailable.insert(command);
  for (sLONG command : unavailable) EXPECT_TRUE(listed.count(command)) << command << " is not available and not listed";
  for (sLONG command : listed) EXPECT_TRUE(unavailable.count(command)) << command << " is built: take it off the list";
  // The commands of the process, the debugger and the progress are inline actions of their own.
  for (sLONG command : {156, 157, 158, 175, 181}) EXPECT_TRUE(IsInlineCommandBuilt(command)) << command;
}

TEST_F(Dispatcher, EveryNumberHasExactlyOneRow) {
  int refused = 0, noop = 0, inlineActions = 0, handlers = 0;
  for (sLONG command = 1; command <= kLastCommandNumber; ++command) {
    const CommandTableEntry* entry = GetCommandTableEntry(command);
    ASSERT_NE(entry, nullptr);
    switch (entry->form) {
      case kCommandRefused: ++refused; break;
      case kCommandNoOperation: ++noop; break;
      case kCommandInline: ++inlineActions; break;
      case kCommandHandler: ++handlers; EXPECT_NE(entry->handler, nullptr) << command; break;
    }
  }
  EXPECT_EQ(refused, 100);
  EXPECT_EQ(noop, 14);
  EXPECT_EQ(inlineActions, 9);
  EXPECT_EQ(handlers, 1189);
  EXPECT_EQ(GetCommandTableEntry(0), nullptr);
  EXPECT_EQ(GetCommandTableEntry(1313), nullptr);
}

// The mapping of data-source codes to language errors, read back as the pending code.
TEST_F(Dispatcher, DataSourceCodesMapToLanguageErrors) {
  struct Case {
    nexa::sWORD code;
    uint8_t type;
    nexa::sWORD error;
  } cases[] = {
      {-7, VT_LONGINT, 53}, {-6, VT_TEXT, 45},  {-5, VT_TEXT, 59},       {-1, VT_TEXT, 48},
      {-2, VT_TEXT, 8},     {-2, VT_UNITEXT, 8}, {-2, VT_STRING, 8},     {-2, VT_FIXED_STRING, 8},
      {-2, VT_REAL, 7},     {-2, VT_INTEGER, 7}, {-2, VT_LONGINT, 7},    {-2, VT_PICTURE, 64},
      {-2, VT_PICTURE_OLD, 64}, {-2, VT_DATE, 32}, {-2, VT_BOOLEAN, 55}, {-2, VT_ARRAY_REAL, 73},
      {-2, VT_ARRAY_LONGINT, 73}, {-2, VT_ARRAY_POINTER, 72}, {-2, VT_ARRAY_TEXT, 52},
      {-2, VT_ARRAY_OBJECT, 52}, {-2, VT_TIME, 54}, {-2, VT_POINTER, 54}, {-2, VT_BLOB, 54},
      {-2, VT_OBJECT, 54}, {-2, VT_UNDEFINED, 54}, {-3, VT_TEXT, -108}, {-4, VT_TEXT, -108},
      {12, VT_TEXT, -108},
  };
  for (const Case& c : cases) {
    SetPendingLanguageErrorCode(0);
    EXPECT_FALSE(RaiseCommandError(&fBlock, c.code, c.type));
    EXPECT_EQ(GetPendingLanguageErrorCode(), c.error) << c.code << " type " << int(c.type);
  }
  SetPendingLanguageErrorCode(0);
  EXPECT_TRUE(RaiseCommandError(&fBlock, 0, VT_TEXT));
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
}

TEST_F(Dispatcher, ReadersAndWritersAtTheEdges) {
  ValueCell number{VT_LONGINT, kCommandValueMarker, {}};
  number.u.longint = 32768;
  ValueCell flag{VT_BOOLEAN, kCommandValueMarker, {}};
  flag.u.boolean = 1;
  void* parameters[] = {&number, &flag};
  CommandCall call;
  call.result = &fResult;
  call.block = &fBlock;
  call.parameters = parameters;
  call.parameterCount = 2;

  SetPendingLanguageErrorCode(0);
  EXPECT_EQ(GetWordParameter(call, 1), 0);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 53);
  number.u.longint = 32767;
  SetPendingLanguageErrorCode(0);
  EXPECT_EQ(GetWordParameter(call, 1), 32767);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);

  // A literal boolean is no number; a missing parameter raises nothing.
  EXPECT_EQ(GetLongParameter(call, 2), 0);
  EXPECT_EQ(GetPendingLanguageErrorCode(), 7);
  SetPendingLanguageErrorCode(0);
  nexa::VString text;
  EXPECT_FALSE(GetTextParameter(call, 3, text));
  EXPECT_EQ(GetPendingLanguageErrorCode(), 0);

  // Writing into a literal is refused and leaves it alone.
  EXPECT_FALSE(SetLongParameter(call, 1, 5));
  EXPECT_EQ(GetPendingLanguageErrorCode(), 45);
  EXPECT_EQ(number.u.longint, 32767);
  SetPendingLanguageErrorCode(0);

  // An undefined result takes the kind; a real result converts.
  SetLongResult(call, 9);
  EXPECT_EQ(fResult.type, VT_LONGINT);
  fResult.type = VT_REAL;
  fResult.u.real = 0;
  SetLongResult(call, 9);
  EXPECT_EQ(fResult.type, VT_REAL);
  EXPECT_EQ(fResult.u.real, 9);
  SetPendingLanguageErrorCode(0);
}

}  // namespace

// Each row is bound once, at the first dispatch, to the built handler of its name: the same one a
// search by that name finds, and none for a name not built.
TEST_F(Dispatcher, EveryRowIsBoundToTheHandlerOfItsName) {
  int bound = 0;
  for (sLONG command = 1; command <= kLastCommandNumber; ++command) {
    const CommandTableEntry* entry = GetCommandTableEntry(command);
    const CommandHandler expected =
        entry->form == kCommandHandler && entry->handler ? FindCommandHandler(entry->handler) : nullptr;
    EXPECT_EQ(GetCommandHandler(command), expected) << command;
    if (expected) ++bound;
  }
  EXPECT_GT(bound, 100);
  EXPECT_EQ(FindCommandHandler("NoSuchHandlerBuilt"), nullptr);
}
