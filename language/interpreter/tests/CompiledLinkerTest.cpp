#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "design/VCodeDescriptor.h"
#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/CompiledMiscOperation.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VCriticalSection.h"
#include "runtime/VErrorQz_compiler_runtime.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;

namespace {

const std::vector<uint16_t> kLongResult = {0, 0x0900, 0x0500};

// result = the longint of parameter 1.
const CodeBytes kParameterLongCode = {0x49, 0x8B, 0x00,  // mov rax, [r8]
                                      0x8B, 0x40, 0x08,  // mov eax, [rax+8]
                                      0xC6, 0x01, 0x09,  // mov byte [rcx], 9
                                      0x89, 0x41, 0x08,  // mov [rcx+8], eax
                                      0xC3};

// A loaded program with one process context.
class Program {
 public:
  explicit Program(ProgramTables tables = ProgramTables()) : fTables(std::move(tables)) { InstallProgram(fDatabase, fTables); }
  ~Program() {
    if (fContext) fContext->Release();
    if (fRoot) fRoot->Release();
  }

  TestDatabase& Database() { return fDatabase; }
  bool Load() {
    fRoot = NewCompiledLanguageRoot(&fDatabase, nullptr);
    if (!fRoot) return false;
    fContext = AsCompiledContext(fRoot->NewContext(nullptr, nullptr));
    return true;
  }
  VDBLanguageRoot_compiled* Root() const { return fRoot; }
  VDBLanguageContext_compiled* Context() const { return fContext; }
  CompiledCodeHeader* Header() const { return fRoot->GetHeader(); }
  CompiledProcessFrame* Frame() const { return fContext->GetFrame(); }

  // Calls method n through its slot as compiled code does.
  ValueCell Call(sLONG n, std::vector<ValueCell*> parameters = {}) {
    ValueCell result;
    std::memset(&result, 0, sizeof result);
    result.type = VT_UNDEFINED;
    sLONG slot = MethodSlot(Header(), n);
    sLONG count = sLONG(parameters.size());
    parameters.push_back(reinterpret_cast<ValueCell*>(kCompiledCallEndMark));
    reinterpret_cast<CompiledMethodProc>(Header()->entryTable[slot])(slot, Frame(), count, &result, parameters.data());
    return result;
  }

 private:
  ProgramTables fTables;
  TestDatabase fDatabase;
  VDBLanguageRoot_compiled* fRoot = nullptr;
  VDBLanguageContext_compiled* fContext = nullptr;
};

CompiledCodeAddress StubAddress(decltype(&LazyLinkStub) stub) { return reinterpret_cast<CompiledCodeAddress>(stub); }

}  // namespace

TEST(CompiledLinker, LinksOnFirstCallUnderTheLock) {
  Program program;
  program.Database().Set(kCompiledMethodType, 101, MethodResource(ReturnLongCode(42), kLongResult, {}));
  bool lockedWhileReading = false;
  program.Database().fOnRead = [&](nexa::OsType type, sLONG) {
    if (type == kCompiledMethodType) lockedWhileReading = GetCompiledLinkLock().IsLockedByCurrentTask();
  };
  ASSERT_TRUE(program.Load());
  sLONG slot = MethodSlot(program.Header(), 1);
  EXPECT_EQ(program.Header()->entryTable[slot], StubAddress(&LazyLinkStub));
  EXPECT_TRUE(program.Root()->GetLinkedCode().empty());

  ValueCell result = program.Call(1);
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, 42);
  EXPECT_TRUE(lockedWhileReading);
  EXPECT_FALSE(GetCompiledLinkLock().IsLockedByCurrentTask());
  ASSERT_EQ(program.Root()->GetLinkedCode().size(), 1u);
  EXPECT_EQ(program.Header()->entryTable[slot], program.Root()->GetLinkedCode()[0].address);
  EXPECT_EQ(program.Header()->slotCounters[slot], 0);

  // The second call goes straight to the code.
  result = program.Call(1);
  EXPECT_EQ(result.u.longint, 42);
  EXPECT_EQ(program.Database().Reads(kCompiledMethodType, 101), 1);
  EXPECT_EQ(program.Root()->GetLinkedCode().size(), 1u);
}

TEST(CompiledLinker, CodeCallsAServiceThroughTheEntryTable) {
  Program program;
  program.Database().Set(kCompiledMethodType, 101, MethodResource(CallProductServiceCode(), kLongResult, {}));
  ASSERT_TRUE(program.Load());
  ValueCell result = program.Call(1);
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, 42);
}

TEST(CompiledLinker, RelocationsAddTheWordsAddress) {
  Program program;
  const uint32_t stored = 0x10;
  program.Database().Set(kCompiledMethodType, 101, MethodResource(ReturnImmediateCode(stored), kLongResult, {0}));
  ASSERT_TRUE(program.Load());
  ValueCell result = program.Call(1);
  ASSERT_EQ(program.Root()->GetLinkedCode().size(), 1u);
  auto* block = static_cast<uint8_t*>(program.Root()->GetLinkedCode()[0].address);
  uint32_t expected = stored + uint32_t(reinterpret_cast<uintptr_t>(block + 1) - 2);
  EXPECT_EQ(uint32_t(result.u.longint), expected);
  size_t size = program.Root()->GetLinkedCode()[0].size;
  EXPECT_EQ(ReadLE32(block + size - 4), (1u << 16) | 0xFEFD);
}

TEST(CompiledLinker, TrailersWithoutRelocations) {
  struct Case {
    const char* what;
    CodeBytes resource;
    CodeBytes linked;  // expected bytes of the linked block
  };
  CodeBytes marked = MethodResource(ReturnLongCode(7), kLongResult, {});
  CodeBytes applied = marked;
  Put16(applied, applied.size() - 4, 0xFEFD);  // only the mark changes
  CodeBytes unmarked = MethodResource(ReturnLongCode(7), kLongResult, {}, false);
  CodeBytes otherMark = MethodResource(ReturnLongCode(7), kLongResult, {}, true, 0x1234);
  const Case cases[] = {
      {"mark with count 0", marked, applied},
      {"no trailer", unmarked, unmarked},
      {"other low bits", otherMark, otherMark},
  };
  for (const Case& c : cases) {
    Program program;
    program.Database().Set(kCompiledMethodType, 101, c.resource);
    ASSERT_TRUE(program.Load());
    EXPECT_EQ(program.Call(1).u.longint, 7) << c.what;
    ASSERT_EQ(program.Root()->GetLinkedCode().size(), 1u);
    const auto& code = program.Root()->GetLinkedCode()[0];
    ASSERT_EQ(code.size, c.linked.size()) << c.what;
    EXPECT_EQ(std::memcmp(code.address, c.linked.data(), code.size), 0) << c.what;
  }
}

TEST(CompiledLinker, RelocationsOutsideTheCodeAreRefused) {
  CodeBytes code = ReturnImmediateCode(0);
  struct Case {
    const char* what;
    CodeBytes resource;
  };
  CodeBytes countTooLarge = MethodResource(code, kLongResult, {0});
  Put16(countTooLarge, countTooLarge.size() - 2, 0x4000);
  const Case cases[] = {
      {"offset past the block", MethodResource(code, kLongResult, {0x10000})},
      // The signature's three words end where the signature offset begins.
      {"word over the trailer", MethodResource(code, kLongResult, {uint32_t(code.size()) + 2})},
      {"count past the block", countTooLarge},
  };
  for (const Case& c : cases) {
    Program program;
    program.Database().Set(kCompiledMethodType, 101, c.resource);
    ASSERT_TRUE(program.Load());
    ErrorCapture errors;
    ValueCell result = program.Call(1);
    EXPECT_EQ(result.type, VT_UNDEFINED) << c.what;
    EXPECT_EQ(errors.CodesOf(kCompiledCodeComponent), std::vector<sLONG>{kCompiledErrBadResource}) << c.what;
    EXPECT_TRUE(program.Context()->IsAborting()) << c.what;
    EXPECT_EQ(program.Frame()->abort, 1) << c.what;
    EXPECT_TRUE(program.Root()->GetLinkedCode().empty()) << c.what;
    EXPECT_EQ(program.Header()->entryTable[MethodSlot(program.Header(), 1)], StubAddress(&LazyLinkStub)) << c.what;
  }
}

TEST(CompiledLinker, MissingCodeAbortsEachCallUntilItIsThere) {
  Program program;
  ASSERT_TRUE(program.Load());
  ErrorCapture errors;
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(program.Call(1).type, VT_UNDEFINED);
    EXPECT_EQ(program.Frame()->abort, 1);
    EXPECT_EQ(program.Header()->entryTable[MethodSlot(program.Header(), 1)], StubAddress(&LazyLinkStub));
  }
  EXPECT_TRUE(program.Context()->IsAborting());
  EXPECT_TRUE(errors.Errors().empty());  // nothing reported
  EXPECT_EQ(program.Database().Reads(kCompiledMethodType, 101), 2);

  program.Database().Set(kCompiledMethodType, 101, MethodResource(ReturnLongCode(5), kLongResult, {}));
  EXPECT_EQ(program.Call(1).u.longint, 5);
  EXPECT_EQ(program.Root()->GetLinkedCode().size(), 1u);
}

TEST(CompiledLinker, MethodNumbersOutsideTheTableAreRefused) {
  ProgramTables tables;
  tables.methodIds = {101, 102};
  Program program(tables);
  program.Database().Set(kCompiledMethodType, 102, MethodResource(ReturnLongCode(2), kLongResult, {}));
  ASSERT_TRUE(program.Load());
  ValueCell result;
  std::memset(&result, 0, sizeof result);
  result.type = VT_UNDEFINED;
  calcblock block(program.Context(), nullptr);
  block.SetParameters(0, &result);
  // An unknown identifier is taken as a method number; 2 exists, 3 and 1000 do not.
  struct Case {
    sLONG identifier;
    nexa::sWORD expected;
    bool runs;
  } cases[] = {{102, 0, true}, {2, 0, true}, {3, kMethodMissingError, false}, {1000, kMethodMissingError, false},
               {-1, kMethodMissingError, false}};
  for (const Case& c : cases) {
    result.type = VT_UNDEFINED;
    auto* descriptor = new VCodeDescriptor(0, c.identifier, nullptr);
    EXPECT_EQ(program.Context()->ExecuteMethodCall(&block, descriptor), c.expected) << c.identifier;
    descriptor->Release();
    EXPECT_EQ(result.type == VT_LONGINT && result.u.longint == 2, c.runs) << c.identifier;
  }
  EXPECT_EQ(program.Context()->CallCompiledMethod(0), kMethodMissingError);
  EXPECT_EQ(LinkCompiledMethod(3, program.Frame()), StubAddress(&MissingMethodStub));  // a service slot
}

TEST(CompiledLinker, ParametersAreBroughtToTheSignature) {
  // result = the longint of parameter 1.
  const CodeBytes code = kParameterLongCode;
  Program program;
  program.Database().Set(kCompiledMethodType, 101, MethodResource(code, {1, 0x0900, 0x0500, 0x0900}, {}));
  ASSERT_TRUE(program.Load());
  ValueCell result, parameter;
  std::memset(&result, 0, sizeof result);
  std::memset(&parameter, 0, sizeof parameter);
  result.type = VT_UNDEFINED;
  parameter.type = VT_REAL;
  parameter.u.real = 41.6;
  ValueCell* cells[] = {&result, &parameter};
  EXPECT_EQ(program.Context()->CallCompiledMethod(1, 1, cells), 0);
  EXPECT_EQ(parameter.type, VT_LONGINT);  // converted in place, rounded
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, 42);

  // A boolean cannot become a longint: the method is not called and error 8 is raised.
  ErrorCapture errors;
  result.type = VT_UNDEFINED;
  parameter.type = VT_BOOLEAN;
  parameter.u.boolean = 1;
  program.Context()->CallCompiledMethod(1, 1, cells);
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, 0);  // made empty of the result type, never written
  EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), std::vector<sLONG>{-20008});
}

TEST(CompiledLinker, ServerMethodsRunThroughTheServerHook) {
  ProgramTables tables;
  tables.methodIds = {101, 102};
  Program program(tables);
  program.Database().fClient = true;
  program.Database().fServerMethods = {102};
  ASSERT_TRUE(program.Load());
  sLONG slot = MethodSlot(program.Header(), 2);
  EXPECT_EQ(program.Header()->entryTable[slot], StubAddress(&RemoteMethodStub));
  EXPECT_EQ(program.Header()->slotCounters[slot], 1);
  EXPECT_EQ(program.Header()->entryTable[slot - 1], StubAddress(&LazyLinkStub));

  static sLONG calledId;
  static sLONG calledCount;
  CompiledRuntimeHooks hooks;
  hooks.callMethodOnServer = [](VDBLanguageContext*, sLONG id, sLONG count, Handle cells) -> nexa::sWORD {
    calledId = id;
    calledCount = count;
    auto* cell = reinterpret_cast<ValueCell*>(*cells);
    cell[0].type = VT_LONGINT;
    cell[0].u.longint = cell[1].u.longint * 2;
    return 0;
  };
  SetCompiledRuntimeHooks(hooks);
  ValueCell parameter;
  std::memset(&parameter, 0, sizeof parameter);
  parameter.type = VT_LONGINT;
  parameter.u.longint = 21;
  ValueCell result = program.Call(2, {&parameter});
  SetCompiledRuntimeHooks(CompiledRuntimeHooks());
  EXPECT_EQ(calledId, 102);
  EXPECT_EQ(calledCount, 1);
  EXPECT_EQ(result.u.longint, 42);
}

namespace {

// The code count of a database whose methods change while its code runs.
class EpochSource : public IQzLanguageDatabase {
 public:
  EpochSource() { fCodeEpoch = &fEpoch; }
  std::atomic<nexa::uLONG8> fEpoch{1};

  VMethodInfo* FindMethodInfo(const nexa::VString&) override { return nullptr; }
  VMethodInfo* RetainMethodInfo(sLONG) override { return nullptr; }
  bool GetMethodName(sLONG, nexa::VString&) override { return false; }
  bool HasCodeResource(sLONG) override { return false; }
  VQzTokens* LoadCodeTokens(sLONG, nexa::sWORD* error) override {
    if (error) *error = -5;
    return nullptr;
  }
  bool IsMethodTraceable(sLONG) override { return false; }
  bool IsUnicodeMode() override { return true; }
  bool IsRemoteDatabase() const override { return false; }
  sLONG CountSubDatabases() override { return 0; }
  IQzLanguageDatabase* GetSubDatabase(sLONG) override { return nullptr; }
  nexa::VIntlMgr* GetIntlMgr() override { return nullptr; }
  VDBLanguageContext* GetCurrentLanguageContext() override { return nullptr; }
  VDBLanguageContext* NewProcessContext(VDBBaseContext*, VDBLanguageContext*) override { return nullptr; }
  nexa::sWORD CallErrorHandler(VDBLanguageContext*, nexa::sWORD) override { return 0; }
};

class EpochDatabase : public TestDatabase {
 public:
  IQzLanguageDatabase* GetLanguageDatabase() override { return &fSource; }
  EpochSource fSource;
};

}  // namespace

// Processes on several threads look at the code count before they call: once one of them has
// seen it move, none may find a slot still linked to the code of before.
TEST(CompiledLinker, AMovedCodeCountSendsEverySlotBackBeforeAnyThreadGoesOn) {
  EpochDatabase database;
  ProgramTables tables;
  tables.methodIds = {101, 102, 103, 104};
  InstallProgram(database, tables);
  VDBLanguageRoot_compiled* root = NewCompiledLanguageRoot(&database, nullptr);
  ASSERT_NE(root, nullptr);
  CompiledCodeHeader* header = root->GetHeader();
  const CompiledCodeAddress linked = StubAddress(&MissingMethodStub);
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::barrier start(kThreads + 1), done(kThreads + 1);
  std::atomic<int> stale{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        start.arrive_and_wait();
        EXPECT_EQ(root->CheckCodeEpoch(), database.fSource.fEpoch.load());
        for (uint32_t k = 0; k < header->methodCount; ++k)
          if (__atomic_load_n(&header->entryTable[header->serviceCount + k], __ATOMIC_ACQUIRE) == linked) ++stale;
        done.arrive_and_wait();
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    // Every method linked at this count; then a method is saved.
    for (uint32_t k = 0; k < header->methodCount; ++k) header->entryTable[header->serviceCount + k] = linked;
    ++database.fSource.fEpoch;
    start.arrive_and_wait();
    done.arrive_and_wait();
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(stale.load(), 0);
  for (uint32_t k = 0; k < header->methodCount; ++k)
    EXPECT_EQ(header->entryTable[header->serviceCount + k], StubAddress(&LazyLinkStub));
  root->Release();
}

TEST(CompiledLinker, ATextResultIsStorageOfItsOwn) {
  // The result an empty text whose tag the code left at 0, as compiled code gives its texts.
  CodeBytes code = {0xC6, 0x01, 0x21,                          // mov byte [rcx], 33
                    0xC7, 0x41, 0x08, 0x00, 0x00, 0x00, 0x00,  // mov dword [rcx+8], 0 (length)
                    0x48, 0xC7, 0x41, 0x10, 0x00, 0x00, 0x00, 0x00,  // mov qword [rcx+16], 0 (buffer)
                    0xC7, 0x41, 0x1C, 0x00, 0x00, 0x00, 0x00,  // mov dword [rcx+28], 0 (tag)
                    0xC3};
  Program program;
  program.Database().Set(kCompiledMethodType, 101, MethodResource(code, {0, 0x2100, 0x0500}, {}));
  ASSERT_TRUE(program.Load());
  ValueCell first, second;
  for (ValueCell* result : {&first, &second}) {
    std::memset(result, 0, sizeof *result);
    result->type = VT_UNDEFINED;
    ValueCell* cells[] = {result};
    EXPECT_EQ(program.Context()->CallCompiledMethod(1, 0, cells), 0);
    ASSERT_EQ(result->type, VT_UNITEXT);
  }
  // Else a variable given the second would take it for its own text and keep the first.
  EXPECT_FALSE(SharesValueStorage(&first, &second));
  ClearValueCell(&first);
  ClearValueCell(&second);
}

namespace {

ValueCell CellOf(uint8_t type) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = type;
  return cell;
}

}  // namespace

// Compiled code calling a compiled method with a value of no known kind goes through the
// converting call: each cell is brought to the declared kind, or the call is refused before the
// callee starts, with the error the interpreter's call gives (54 to an error method, else 8).
TEST(CompiledLinker, TheConvertingCallBringsEachCellToItsDeclaredKindOrRefusesIt) {
  // Method 1: result = parameter 1's longint; method 2: result = the kind of the cell it was given.
  const CodeBytes code = kParameterLongCode;
  CodeBytes kindCode = code;
  const uint8_t movzx[] = {0x0F, 0xB6, 0x00};  // movzx eax, byte [rax]
  std::copy(std::begin(movzx), std::end(movzx), kindCode.begin() + 3);
  ProgramTables tables;
  tables.methodIds = {101, 102};
  Program program(tables);
  program.Database().Set(kCompiledMethodType, 101, MethodResource(code, {1, 0x0900, 0x0500, 0x0900}, {}));
  program.Database().Set(kCompiledMethodType, 102, MethodResource(kindCode, {1, 0x0900, 0x0500, 0x2100}, {}));
  ASSERT_TRUE(program.Load());

  auto text = [](const char* t, bool legacy) {
    ValueCell cell = CellOf(VT_UNDEFINED);
    StringToTextCell(nexa::VString(t), &cell);
    bool converted = false;
    if (legacy) ConvertValueCellTextKind(false, &cell, true, &converted);
    return cell;
  };
  ValueCell real = CellOf(VT_REAL), time = CellOf(VT_TIME), longint = CellOf(VT_LONGINT), date = CellOf(VT_DATE),
            boolean = CellOf(VT_BOOLEAN), undefined = CellOf(VT_UNDEFINED), number = CellOf(VT_REAL);
  real.u.real = 41.6;
  time.u.longint = 3600;
  longint.u.longint = 7;
  boolean.u.boolean = 1;
  number.u.real = 2;
  struct Case {
    const char* name;
    sLONG method;
    ValueCell parameter;
    bool called;
    sLONG result;
  };
  std::vector<Case> cases = {
      {"a real, rounded", 1, real, true, 42},
      {"a time", 1, time, true, 3600},
      {"a longint as it is", 1, longint, true, 7},
      {"a text to a number", 1, text("12", false), false, 0},
      {"a date to a number", 1, date, false, 0},
      {"a boolean to a number", 1, boolean, false, 0},
      {"an undefined value to a number", 1, undefined, false, 0},
      {"a legacy text to a Unicode text", 2, text("abc", true), true, VT_UNITEXT},
      {"a Unicode text as it is", 2, text("abc", false), true, VT_UNITEXT},
      {"a number to a text", 2, number, false, 0},
  };
  for (bool handler : {false, true}) {
    for (Case& c : cases) {
      ValueCell parameter = CellOf(VT_UNDEFINED);
      ASSERT_TRUE(CopyValueCell(&c.parameter, &parameter)) << c.name;
      ValueCell result = CellOf(VT_UNDEFINED);
      ValueCell* cells[] = {&result, &parameter};
      sLONG n = c.method, count = 1;
      void* operands[] = {&n, &count, cells};
      program.Database().fHandledCodes.clear();
      program.Context()->SetErrorHandlerFlag(handler);
      ErrorCapture errors;
      // A refused parameter answers 2: the calling line stops there.
      EXPECT_EQ(CompiledMiscOperation(program.Frame(), kMiscCallConverting, operands), c.called ? 0 : 2) << c.name;
      EXPECT_EQ(result.type, VT_LONGINT) << c.name;
      EXPECT_EQ(result.u.longint, c.result) << c.name;
      const std::vector<sLONG> raised = c.called || handler ? std::vector<sLONG>{} : std::vector<sLONG>{-20008};
      EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), raised) << c.name << (handler ? ", with an error method" : "");
      const std::vector<sLONG> handled = !c.called && handler ? std::vector<sLONG>{8} : std::vector<sLONG>{};
      EXPECT_EQ(program.Database().fHandledCodes, handled) << c.name << (handler ? ", with an error method" : "");
      program.Frame()->abort = 0;
      SetPendingLanguageErrorCode(0);
      ClearValueCell(&parameter);
    }
  }
  program.Context()->SetErrorHandlerFlag(false);
  for (Case& c : cases) ClearValueCell(&c.parameter);

  // A method the program does not hold is refused as missing.
  ValueCell result = CellOf(VT_UNDEFINED);
  ValueCell* cells[] = {&result, &longint};
  sLONG n = 3, count = 1;
  void* operands[] = {&n, &count, cells};
  EXPECT_EQ(CompiledMiscOperation(program.Frame(), kMiscCallConverting, operands), 1);
}
