#include "language/interpreter/CompiledServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/CompiledMiscOperation.h"
#include "language/interpreter/CompiledPathServices.h"
#include "language/interpreter/CompiledTextServices.h"
#include "language/interpreter/CompiledVariableTable.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "app/base/VQzLocalizationManager.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/values/ArrayCells.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/OperatorTable.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONValue.h"
#include "runtime/LegacyHandles.h"
#include "runtime/NumberText.h"
#include "runtime/QzAlerts.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VErrorQz_generic.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

ValueCell Cell(uint8_t type) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = type;
  cell.marker = kPlainCellMarker;
  return cell;
}

ValueCell Long(sLONG value) {
  ValueCell cell = Cell(VT_LONGINT);
  cell.u.longint = value;
  return cell;
}

std::u16string TextOf(const TextPayload& text) {
  return text.buffer ? std::u16string(reinterpret_cast<const char16_t*>(text.buffer), size_t(text.length)) : u"";
}

// One process of a program with a stamped longint COUNT, a longint array LIST and a text NAME.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramTables tables;
    tables.processVariables = {{"COUNT", CellSlot(0), VT_LONGINT, true}, {"LIST", CellSlot(1), VT_ARRAY_LONGINT, true, 0}};
    InstallProgram(fDatabase, tables);
    fRoot = NewCompiledLanguageRoot(&fDatabase, nullptr);
    ASSERT_NE(fRoot, nullptr);
    fContext = AsCompiledContext(fRoot->NewContext(nullptr, nullptr));
    fFrame = fContext->GetFrame();
    ValueCell* list = Variable(1);
    ASSERT_EQ(NewLongArrayCell(list, 3), 0);
    list->marker = kStampedCellMarker;
    for (sLONG i = 1; i <= 3; ++i) reinterpret_cast<sLONG*>(*list->u.array.block)[i] = i * 10;
  }
  void TearDown() override {
    if (fContext) fContext->Release();
    if (fRoot) fRoot->Release();
    SetPendingLanguageErrorCode(0);
  }
  ValueCell* Variable(int k) { return reinterpret_cast<ValueCell*>(reinterpret_cast<char*>(fFrame) + CellSlot(k)); }
  // Runtime errors raised by an action, with or without range checking.
  std::vector<sLONG> RuntimeErrors(bool rangeChecking, const std::function<void()>& action) {
    fFrame->rangeChecking = rangeChecking ? 1 : 0;
    ErrorCapture errors;
    action();
    fFrame->rangeChecking = 0;
    return errors.CodesOf(kQzRuntimeComponent);
  }
  // The cells held as the method's locals while it runs (`*held` of them; 0 lets them go), and
  // the data source of the designation of one, as a command given it reads and writes it.
  void HoldLocals(ValueCell* locals, sLONG* held) {
    void* hold[] = {locals, held};
    CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  }
  VDataSource* HeldLocalSource(ValueCell* local) {
    ValueCell designation;
    std::memset(&designation, 0, sizeof designation);
    designation.type = VT_UNDEFINED;
    void* designate[] = {local, &designation};
    CompiledMiscOperation(fFrame, kMiscDesignateLocal, designate);
    VariableReference reference;
    std::memcpy(&reference, &designation.u, sizeof reference);
    return new VDataSource_variable(fContext, reference, 0);
  }

  TestDatabase fDatabase;
  VDBLanguageRoot_compiled* fRoot = nullptr;
  VDBLanguageContext_compiled* fContext = nullptr;
  CompiledProcessFrame* fFrame = nullptr;
};

const std::vector<sLONG> kNone;

// The program's own error texts while it lives, as shipped.
class StShippedTexts {
 public:
  StShippedTexts() : fPrevious(VQzLocalizationManager::GetApplicationManager()) {
    fTexts = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
    fLoaded = fTexts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources") == nexa::VE_OK;
    VQzLocalizationManager::SetApplicationManager(fTexts.Get());
  }
  ~StShippedTexts() { VQzLocalizationManager::SetApplicationManager(fPrevious); }
  StShippedTexts(const StShippedTexts&) = delete;
  StShippedTexts& operator=(const StShippedTexts&) = delete;
  bool Loaded() const { return fLoaded; }

 private:
  VQzLocalizationManager* fPrevious;
  nexa::VRefPtr<VQzLocalizationManager> fTexts;
  bool fLoaded = false;
};

// The description of the last error pushed, "" when there is none.
std::string LastDescription(const ErrorCapture& errors) {
  nexa::VString text;
  if (errors.Last()) errors.Last()->GetErrorDescription(text);
  return text.ToUTF8();
}

}  // namespace

TEST_F(Services, RealComparisonUsesTheRootsLevel) {
  fRoot->SetRealComparisonLevel(0.01);
  EXPECT_EQ(CompiledCompareReals(fFrame, 1.005, 1.0), 0);
  EXPECT_EQ(CompiledCompareReals(fFrame, 1.02, 1.0), 1);
  EXPECT_EQ(CompiledCompareReals(fFrame, 0.98, 1.0), -1);
  EXPECT_EQ(CompiledCompareRealsReversed(fFrame, 0.98, 1.0), 1);
  fRoot->SetRealComparisonLevel(0);
  EXPECT_EQ(CompiledCompareReals(fFrame, 1.0, 1.0), 0);
  EXPECT_EQ(CompiledCompareReals(fFrame, 1.0 + 1e-12, 1.0), 1);
}

TEST_F(Services, RealArithmetic) {
  struct Case {
    sLONG op;
    double x, y, expected;
  } cases[] = {{0, 3, 2, 5}, {2, 3, 2, 1}, {4, 3, 2, 6}, {6, 3, 2, 1.5}, {22, -7, 2, -4}, {22, 7, 2, 3}, {5, 3, 2, -1}};
  for (const Case& c : cases) {
    double result = -1;
    CompiledRealArithmetic(fFrame, c.op, c.x, c.y, &result);
    EXPECT_EQ(result, c.expected) << c.op;
  }
}

TEST_F(Services, NumericConversions) {
  double real = 0;
  sLONG longint = 0;
  nexa::sWORD integer = 0;
  sLONG source = -12;
  CompiledNumericConversion(fFrame, 1, &source, &real);
  EXPECT_EQ(real, -12.0);
  double half = 2.5;
  CompiledNumericConversion(fFrame, 2, &half, &longint);
  EXPECT_EQ(longint, 3);
  nexa::sWORD small = 7;
  CompiledNumericConversion(fFrame, 3, &small, &real);
  EXPECT_EQ(real, 7.0);
  double negative = -2.5;
  CompiledNumericConversion(fFrame, 4, &negative, &integer);
  EXPECT_EQ(integer, -3);
  CompiledNumericConversion(fFrame, 5, &half, &real);
  EXPECT_EQ(real, -2.5);
  EXPECT_EQ(CompiledIntegerProduct(fFrame, 6, -7), -42);
  double power = 0;
  CompiledPower(fFrame, 3, 2, &power);
  EXPECT_EQ(power, 8);
}

TEST_F(Services, CharacterOfAString) {
  const uint8_t source[] = {3, 'a', 'b', 'c'};
  for (sLONG position : {0, 4}) {
    for (bool range : {false, true}) {
      uint8_t result[2] = {9, 9};
      auto errors = RuntimeErrors(range, [&] { CompiledShortStringCharacter(fFrame, position, source, result); });
      EXPECT_EQ(result[0], 0) << position;
      EXPECT_EQ(errors, range ? std::vector<sLONG>{-20005} : kNone) << position << " " << range;
    }
  }
  uint8_t result[2];
  CompiledShortStringCharacter(fFrame, 3, source, result);
  EXPECT_EQ(result[0], 1);
  EXPECT_EQ(result[1], 'c');
}

TEST_F(Services, ShortStringsAreCutToTheirDeclaredLength) {
  const uint8_t twelve[] = {12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
  for (bool range : {false, true}) {
    FixedStringPayload target{};
    target.declaredLength = 10;
    auto errors = RuntimeErrors(range, [&] { CompiledShortStringToShortString(fFrame, twelve, &target); });
    EXPECT_EQ(target.string[0], 10);
    EXPECT_EQ(std::memcmp(target.string + 1, "abcdefghij", 10), 0);
    EXPECT_EQ(errors, range ? std::vector<sLONG>{-20004} : kNone);
  }
  FixedStringPayload target{};
  target.declaredLength = 20;
  const uint8_t a[] = {2, 'a', 'b'}, b[] = {2, 'c', 'd'};
  CompiledConcatShortsIntoShort(fFrame, b, a, &target);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target.string + 1), target.string[0]), "abcd");
}

TEST_F(Services, LegacyTexts) {
  LegacyTextPayload a{0, nullptr}, b{0, nullptr}, target{0, nullptr};
  const uint8_t one[] = {3, 'o', 'n', 'e'}, two[] = {3, 't', 'w', 'o'};
  CompiledShortStringToText(fFrame, one, &a);
  CompiledShortStringToText(fFrame, two, &b);
  CompiledConcatTexts(fFrame, &b, &a, &target);
  EXPECT_EQ(CompiledTextLength(fFrame, &target), 6);
  EXPECT_EQ(std::string(*target.block, 6), "onetwo");
  CompiledConcatTexts(fFrame, &b, &target, &target);  // the target is one of the parts
  EXPECT_EQ(std::string(*target.block, 9), "onetwotwo");
  EXPECT_EQ(CompiledTextCharCode(fFrame, &target), 'o');
  CompiledEmptyText(fFrame, &target);
  EXPECT_EQ(target.block, nullptr);
  EXPECT_EQ(CompiledTextLength(fFrame, &target), 0);
  CompiledEmptyText(fFrame, &a);
  CompiledEmptyText(fFrame, &b);
}

TEST_F(Services, UnicodeConcatenationReusesAnOwnBuffer) {
  TextPayload a, b, target;
  InitTextPayload(&a, nexa::VString("ab"));
  InitTextPayload(&b, nexa::VString("cd"));
  InitEmptyTextPayload(&target);
  ASSERT_TRUE(nexa::VString("").IsEmpty());
  // An own buffer of room 8: reused.
  target.buffer = nexa::VString::AllocateBuffer(8);
  target.capacity = 8;
  nexa::UniChar* own = target.buffer;
  CompiledConcatUniTexts(fFrame, &b, &a, &target);
  EXPECT_EQ(target.buffer, own);
  EXPECT_EQ(TextOf(target), u"abcd");
  // Shared with another variable: a new buffer.
  TextPayload other;
  RetainTextPayload(&other, &target);
  CompiledConcatUniTexts(fFrame, &b, &a, &target);
  EXPECT_NE(target.buffer, own);
  EXPECT_EQ(TextOf(target), u"abcd");
  EXPECT_EQ(GetTextPayloadRefCount(&target), 1);
  EXPECT_EQ(TextOf(other), u"abcd");
  // An empty part: the target shares the other part's buffer.
  TextPayload empty;
  InitEmptyTextPayload(&empty);
  CompiledConcatUniTexts(fFrame, &empty, &a, &target);
  EXPECT_EQ(target.buffer, a.buffer);
  for (TextPayload* p : {&a, &b, &target, &other}) ReleaseTextPayload(p);
}

// A join or an append past the longest text raises the interpreter's error (its number 27, on
// the running line) and leaves the target as it was; with an error method it goes there.
TEST_F(Services, ATextTooLongRaisesTheInterpretersError) {
  TextPayload target, added;
  InitTextPayload(&target, nexa::VString("abc"));
  InitTextPayload(&added, nexa::VString("xy"));
  nexa::UniChar* buffer = target.buffer;
  // Only the lengths are read before the refusal: a short buffer stands for a long text.
  target.length = nexa::VString::kMaxLength - 1;
  void* operands[2] = {&target, &added};
  for (bool handler : {false, true}) {
    fContext->SetErrorHandlerFlag(handler);
    fDatabase.fHandledCodes.clear();
    ErrorCapture errors;
    // Raised: the code stops its statement.
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscAppendText, operands), 1);
    EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), handler ? kNone : std::vector<sLONG>{kOpErrTextTooLong});
    EXPECT_EQ(fDatabase.fHandledCodes, handler ? std::vector<sLONG>{kOpErrTextTooLong} : kNone);
    // As after an interpreted line whose error was shown or handled: nothing left pending that a
    // caller would raise again.
    EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
    EXPECT_EQ(target.buffer, buffer);
    EXPECT_EQ(target.length, nexa::VString::kMaxLength - 1);
    SetPendingLanguageErrorCode(0);
  }
  fContext->SetErrorHandlerFlag(false);
  {
    ErrorCapture errors;
    TextPayload joined;
    InitTextPayload(&joined, nexa::VString("j"));
    CompiledConcatUniTexts(fFrame, &added, &target, &joined);
    EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), std::vector<sLONG>{kOpErrTextTooLong});
    EXPECT_EQ(TextOf(joined), u"j");
    ReleaseTextPayload(&joined);
  }
  target.length = 3;
  // Within the limit the append grows the text, the added text may be the target's own.
  EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscAppendText, operands), 0);
  void* itself[2] = {&target, &target};
  EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscAppendText, itself), 0);
  EXPECT_EQ(TextOf(target), u"abcxyabcxy");
  EXPECT_GE(target.capacity, 15);
  for (TextPayload* p : {&target, &added}) ReleaseTextPayload(p);
  SetPendingLanguageErrorCode(0);
}

// What the operator table refuses is raised, not dropped: the result is undefined.
TEST_F(Services, AnOperatorTheTableRefusesRaisesItsError) {
  ValueCell left = Cell(VT_UNITEXT), right = Cell(VT_UNITEXT), result = Cell(VT_UNDEFINED);
  InitTextPayload(&left.u.unitext, nexa::VString("a"));
  InitTextPayload(&right.u.unitext, nexa::VString("b"));
  sLONG op = kOpMinus;
  void* operands[4] = {&op, &left, &right, &result};
  ErrorCapture errors;
  EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscOperator, operands), 1);
  EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), std::vector<sLONG>{kOpErrTexts});
  EXPECT_EQ(result.type, VT_UNDEFINED);
  // With an error method the error goes there, and nothing is left to show.
  {
    ErrorCapture handled;
    fContext->SetErrorHandlerFlag(true);
    fDatabase.fHandledCodes.clear();
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscOperator, operands), 1);
    EXPECT_EQ(fDatabase.fHandledCodes, std::vector<sLONG>{kOpErrTexts});
    EXPECT_EQ(handled.CodesOf(kQzRuntimeComponent), kNone);
    fContext->SetErrorHandlerFlag(false);
  }
  op = kOpPlus;
  EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscOperator, operands), 0);
  ASSERT_EQ(result.type, VT_UNITEXT);
  EXPECT_EQ(TextOf(result.u.unitext), u"ab");
  for (ValueCell* c : {&left, &right, &result}) ClearValueCell(c);
  SetPendingLanguageErrorCode(0);
}

namespace {

// A field access that answers every read and write with one code.
class RefusingFieldAccess : public IFieldAccess {
 public:
  sLONG code = 0;
  std::vector<FieldDesignation> reached;  // every field asked for
  sLONG ReadField(calcblock*, const FieldDesignation& field, sLONG, bool, ValueCell* out) override {
    reached.push_back(field);
    out->type = VT_UNDEFINED;
    return code;
  }
  sLONG WriteField(calcblock*, const FieldDesignation& field, sLONG, bool, ValueCell* value) override {
    reached.push_back(field);
    ClearValueCell(value);
    return code;
  }
  VDataSource* NewFieldDataSource(VDBLanguageContext*, calcblock*, const FieldDesignation&, sLONG) override {
    return nullptr;
  }
};

// Installs a field access for a scope: a failing test leaves none of its own behind.
class StFieldAccess {
 public:
  explicit StFieldAccess(IFieldAccess* access) : fPrevious(GetFieldAccess()) { SetFieldAccess(access); }
  ~StFieldAccess() { SetFieldAccess(fPrevious); }
  StFieldAccess(const StFieldAccess&) = delete;
  StFieldAccess& operator=(const StFieldAccess&) = delete;

 private:
  IFieldAccess* fPrevious;
};

}  // namespace

// A field read or write refused reaches the error method with the code an interpreted line
// raises: 18 for a value the field refuses, 53 for a position outside it, else the access's own.
TEST_F(Services, AFieldsRefusalRaisesTheCodeTheInterpreterRaises) {
  RefusingFieldAccess access;
  StFieldAccess installed(&access);
  calcblock block(static_cast<IInterpreterContext*>(nullptr), nullptr);
  calcblock* previous = fContext->SwapCurrentCalcblock(&block);
  fContext->SetErrorHandlerFlag(true);
  const struct {
    sLONG answer;
    sLONG raised;
  } cases[] = {{kErrWrongKind, 18}, {kErrOutOfRange, 53}, {kFieldAccessNoTable, -1}, {-6, -6}};
  for (const auto& c : cases) {
    for (sLONG selector : {sLONG(kMiscReadFieldByNumber), sLONG(kMiscWriteFieldByNumber)}) {
      SCOPED_TRACE(std::to_string(c.answer) + " " + std::to_string(selector));
      access.code = c.answer;
      fDatabase.fHandledCodes.clear();
      sLONG table = 1, field = 2;
      ValueCell value = Long(5);
      void* operands[3] = {&table, &field, &value};
      EXPECT_EQ(CompiledMiscOperation(fFrame, selector, operands), 1);
      EXPECT_EQ(fDatabase.fHandledCodes, std::vector<sLONG>{c.raised});
      ClearValueCell(&value);
      SetPendingLanguageErrorCode(0);
    }
  }
  fContext->SetErrorHandlerFlag(false);
  fContext->SwapCurrentCalcblock(previous);
}

// A field below a subtable field is asked of the access by its whole path, read or written; a
// path deeper than a designation holds reaches no field and raises the error of no table.
TEST_F(Services, AFieldOfASubtableIsReachedByItsPath) {
  RefusingFieldAccess access;
  StFieldAccess installed(&access);
  calcblock block(static_cast<IInterpreterContext*>(nullptr), nullptr);
  calcblock* previous = fContext->SwapCurrentCalcblock(&block);
  fContext->SetErrorHandlerFlag(true);
  for (sLONG selector : {sLONG(kMiscReadFieldByPath), sLONG(kMiscWriteFieldByPath)}) {
    SCOPED_TRACE(selector);
    access.reached.clear();
    access.code = 0;
    nexa::sWORD words[4] = {2, 1, 1, 3};  // field 3 below subtable field 2 of table 1
    ValueCell value = Long(5);
    void* operands[2] = {words, &value};
    EXPECT_EQ(CompiledMiscOperation(fFrame, selector, operands), 0);
    ASSERT_EQ(access.reached.size(), 1u);
    EXPECT_EQ(access.reached[0].table, 1);
    EXPECT_EQ(access.reached[0].field, 2);
    EXPECT_EQ(access.reached[0].levels, 1);
    EXPECT_EQ(access.reached[0].path[0], 3);
    access.code = kErrWrongKind;
    fDatabase.fHandledCodes.clear();
    EXPECT_EQ(CompiledMiscOperation(fFrame, selector, operands), 1);
    EXPECT_EQ(fDatabase.fHandledCodes, std::vector<sLONG>{18});
    nexa::sWORD deep[10] = {2, 1, 6, 3, 3, 3, 3, 3, 3, 3};
    operands[0] = deep;
    fDatabase.fHandledCodes.clear();
    EXPECT_EQ(CompiledMiscOperation(fFrame, selector, operands), 1);
    EXPECT_EQ(fDatabase.fHandledCodes, std::vector<sLONG>{-1});
    EXPECT_EQ(access.reached.size(), 2u);
    ClearValueCell(&value);
    SetPendingLanguageErrorCode(0);
  }
  fContext->SetErrorHandlerFlag(false);
  fContext->SwapCurrentCalcblock(previous);
}

TEST_F(Services, SetCharacter) {
  ValueCell source = Cell(VT_FIXED_STRING), target = Cell(VT_FIXED_STRING);
  source.u.fixedString.declaredLength = target.u.fixedString.declaredLength = 10;
  const char* word = "word";
  target.u.fixedString.string[0] = 4;
  std::memcpy(target.u.fixedString.string + 1, word, 4);
  EXPECT_EQ(RuntimeErrors(true, [&] { CompiledSetCharacter(fFrame, 1, &source, &target); }), std::vector<sLONG>{-20006});
  source.u.fixedString.string[0] = 1;
  source.u.fixedString.string[1] = 'x';
  EXPECT_EQ(RuntimeErrors(true, [&] { CompiledSetCharacter(fFrame, 5, &source, &target); }), std::vector<sLONG>{-20005});
  EXPECT_EQ(RuntimeErrors(false, [&] { CompiledSetCharacter(fFrame, 5, &source, &target); }), kNone);
  CompiledSetCharacter(fFrame, 2, &source, &target);
  EXPECT_EQ(std::memcmp(target.u.fixedString.string + 1, "wxrd", 4), 0);

  TextPayload text, shared, x;
  InitTextPayload(&text, nexa::VString("cat"));
  RetainTextPayload(&shared, &text);
  InitTextPayload(&x, nexa::VString("u"));
  CompiledSetUniCharacter(fFrame, 2, &x, &text);
  EXPECT_EQ(TextOf(text), u"cut");
  EXPECT_EQ(TextOf(shared), u"cat");  // the shared buffer was copied first
  for (TextPayload* p : {&text, &shared, &x}) ReleaseTextPayload(p);
}

TEST_F(Services, IndexAndCountChecks) {
  EXPECT_EQ(RuntimeErrors(false, [&] { EXPECT_EQ(CompiledIndexCheck(fFrame, 0, 3, VT_ARRAY_LONGINT), 0); }), kNone);
  EXPECT_EQ(RuntimeErrors(false, [&] { EXPECT_EQ(CompiledIndexCheck(fFrame, 0, 3, VT_UNDEFINED), 1); }),
            std::vector<sLONG>{-20001});
  EXPECT_EQ(RuntimeErrors(false, [&] { EXPECT_EQ(CompiledIndexCheck(fFrame, 4, 3, VT_ARRAY_LONGINT), 1); }),
            std::vector<sLONG>{-20001});
  struct Case {
    uLONG a, b;
    sLONG result;
  } cases[] = {{2, 3, 0}, {3, 3, 0}, {4, 3, 1}, {0, 1, 0}, {0, 0, 1}, {1, 0xFFFFFFFFu, 0}};
  for (const Case& c : cases) {
    auto errors = RuntimeErrors(false, [&] { EXPECT_EQ(CompiledCountCheck(fFrame, c.a, c.b), c.result) << c.a << " " << c.b; });
    EXPECT_EQ(errors, c.result ? std::vector<sLONG>{-20002} : kNone);
  }
}

TEST_F(Services, CommandCalls) {
  static sLONG calls, lastCommand, lastCount;
  static nexa::sWORD answer;
  static VDBLanguageContext* seen;
  calls = 0;
  answer = 0;
  CompiledRuntimeHooks hooks;
  hooks.executeCommand = [](VDBLanguageContext*, calcblock* block, sLONG command, ValueCell* result, ValueCell**,
                            sLONG count) {
    ++calls;
    lastCommand = command;
    lastCount = count;
    seen = block ? block->GetLanguageContext() : nullptr;
    result->type = VT_LONGINT;
    result->u.longint = 1;
    return answer;
  };
  SetCompiledRuntimeHooks(hooks);
  ValueCell result = Cell(VT_UNDEFINED), parameter = Long(3);
  ValueCell* parameters[] = {&result, &parameter};
  // The command runs in the process's block, pointed at the host context while it runs.
  {
    calcblock block(static_cast<IInterpreterContext*>(nullptr), nullptr);
    calcblock* previous = fContext->SwapCurrentCalcblock(&block);
    CallCommand(fFrame, 15, 1, parameters);
    fContext->SwapCurrentCalcblock(previous);
    EXPECT_EQ(seen, fContext);
    EXPECT_EQ(block.GetLanguageContext(), nullptr);
    calls = 0;
  }
  EXPECT_EQ(CallCommand(fFrame, 15, -1, parameters), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CallCommand(fFrame, -15, 1, parameters), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastCommand, 15);
  EXPECT_EQ(lastCount, 1);
  EXPECT_EQ(result.u.longint, 1);
  // A failing command without an error handler aborts the process.
  answer = -43;
  EXPECT_EQ(CallCommand(fFrame, 15, 1, parameters), 1);
  EXPECT_TRUE(fContext->IsAborting());
  fContext->ClearAbort();
  // With a handler the database runs it, the command number's high half above the result.
  fContext->SetErrorHandlerFlag(true);
  CallCommand(fFrame, (2 << 16) | 15, 1, parameters);
  EXPECT_FALSE(fContext->IsAborting());
  EXPECT_EQ(fDatabase.fHandledCodes, std::vector<sLONG>{sLONG((2u << 16) | 0xFFD5u)});
  SetCompiledRuntimeHooks(CompiledRuntimeHooks());
}

// The command run through the misc service answers whether it raised: with an error method the
// process goes on and the code stops only its line; the command's result is left as it made it.
TEST_F(Services, ACommandRunThroughTheMiscServiceAnswersWhetherItRaised) {
  static nexa::sWORD answer;
  CompiledRuntimeHooks hooks;
  hooks.executeCommand = [](VDBLanguageContext*, calcblock*, sLONG, ValueCell* result, ValueCell**, sLONG) {
    result->type = VT_LONGINT;
    result->u.longint = 7;
    return answer;
  };
  SetCompiledRuntimeHooks(hooks);
  fContext->SetErrorHandlerFlag(true);
  struct Case {
    nexa::sWORD answer;
    sLONG raised;
  } cases[] = {{0, 0}, {-43, 1}, {54, 1}, {0, 0}};
  for (const Case& c : cases) {
    answer = c.answer;
    ValueCell result = Cell(VT_UNDEFINED), parameter = Long(3);
    ValueCell* cells[] = {&result, &parameter};
    sLONG command = 15, count = 1;
    void* operands[] = {&command, &count, cells};
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscCommandRaising, operands), c.raised) << c.answer;
    EXPECT_FALSE(fContext->IsAborting()) << c.answer;
    EXPECT_EQ(result.u.longint, 7);
  }
  EXPECT_EQ(fDatabase.fHandledCodes.size(), 2u);
  SetCompiledRuntimeHooks(CompiledRuntimeHooks());
}

// A character of a text by its position, rounded as an index: outside the text error 53 (the
// process aborts without an error method) and an empty text.
TEST_F(Services, ACharacterOfATextOutsideItRaises53AndGivesAnEmptyText) {
  ValueCell text = Cell(VT_UNITEXT);
  StringToTextCell(nexa::VString("h\u00e9llo"), &text);
  struct Case {
    double position;
    const char* character;
    sLONG raised;
  } cases[] = {{1, "h", 0}, {2, "\u00e9", 0}, {5, "o", 0}, {2.6, "l", 0}, {0, "", 1}, {6, "", 1}, {-1, "", 1}};
  for (const Case& c : cases) {
    ValueCell out = Cell(VT_UNDEFINED);
    double position = c.position;
    void* operands[] = {&text, &position, &out};
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscTextCharacter, operands), c.raised) << c.position;
    EXPECT_EQ(fContext->IsAborting(), c.raised != 0) << c.position;
    fContext->ClearAbort();
    nexa::VString shown;
    EXPECT_TRUE(TextCellToString(&out, shown)) << c.position;
    EXPECT_EQ(shown.ToUTF8(), c.character) << c.position;
    ClearValueCell(&out);
  }
  ClearValueCell(&text);
}

// A command's own error raised on the block of compiled code, which runs no token line, shows the
// compiled line's text, as the error of an interpreted line shows its line.
TEST_F(Services, ACommandsErrorOnCompiledCodeShowsTheLinesText) {
  CompiledRuntimeHooks hooks;
  hooks.executeCommand = [](VDBLanguageContext*, calcblock* block, sLONG, ValueCell*, ValueCell**, sLONG) {
    RaiseLanguageError(block, 52);
    return GetPendingLanguageErrorCode();
  };
  SetCompiledRuntimeHooks(hooks);
  uint8_t record[16] = {1, 0, 0, 0, 6, 0, 'F', 'a', 'u', 'l', 't', 'y'};
  fFrame->currentMethod = record;
  fFrame->currentLine = 3;
  fFrame->header->flags |= kHeaderRecordsMethodFlag;
  fDatabase.fLineTexts[{101, 3}] = "Sort array($t;$u)";
  calcblock block(static_cast<IInterpreterContext*>(nullptr), nullptr);
  calcblock* previous = fContext->SwapCurrentCalcblock(&block);
  ValueCell result = Cell(VT_UNDEFINED);
  ValueCell* parameters[] = {&result};
  testing::internal::CaptureStdout();
  CallCommand(fFrame, 15, 0, parameters);
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_NE(shown.find("  > Sort array($t;$u)\n"), std::string::npos) << shown;
  fContext->SwapCurrentCalcblock(previous);
  fContext->ClearAbort();
  SetPendingLanguageErrorCode(0);
  SetCompiledRuntimeHooks(CompiledRuntimeHooks());
  fFrame->currentMethod = nullptr;
  fFrame->header->flags &= ~kHeaderRecordsMethodFlag;
}

TEST_F(Services, StackOverflowAtMethodEntry) {
  EXPECT_EQ(CompiledMethodEntry(fFrame), 0);
  fFrame->stackThreshold = 1 << 30;
  // The interpreter's stack alert, no error dialog: the chain stops with -9996.
  std::vector<sLONG> errors = RuntimeErrors(false, [&] { EXPECT_EQ(CompiledMethodEntry(fFrame), 1); });
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(GetPendingLanguageErrorCode(), -9996);
  EXPECT_EQ(fFrame->abort, 1);
  EXPECT_EQ(fFrame->currentLine, -1);
  EXPECT_EQ(fFrame->stackThreshold, kStackThreshold);
  SetPendingLanguageErrorCode(0);
  fFrame->abort = 0;

  // With an error method: no alert; the error method sees -9996 once (it has room to run that
  // deep), and the chain stops all the same, its callers not telling it again.
  calcblock block(static_cast<IInterpreterContext*>(nullptr), nullptr);
  calcblock* previous = fContext->SwapCurrentCalcblock(&block);
  fContext->SetErrorHandlerFlag(true);
  fDatabase.fHandledCodes.clear();
  fFrame->stackThreshold = 1 << 30;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CompiledMethodEntry(fFrame), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(fDatabase.fHandledCodes, std::vector<sLONG>{-9996});
  EXPECT_EQ(fFrame->abort, 1);
  EXPECT_EQ(GetPendingLanguageErrorCode(), -9996);
  EXPECT_TRUE(IsStackOverflowTold());
  fFrame->abort = 0;
  fContext->SetErrorHandlerFlag(false);
  fContext->SwapCurrentCalcblock(previous);
  SetPendingLanguageErrorCode(0);
  fFrame->stackThreshold = kStackThreshold;
}

TEST_F(Services, PointersAndPaths) {
  ValueCell pointer = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeProcess, Variable(0), &pointer);
  ASSERT_EQ(pointer.type, VT_POINTER);
  auto* reference = reinterpret_cast<VariableReference*>(*pointer.u.pointer);
  EXPECT_EQ(reference->u.variable.name[1], kAddressProcess);  // inside the process area: an offset
  ValueCell local = Long(5), localPointer = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeLocal, &local, &localPointer);
  EXPECT_EQ(reinterpret_cast<VariableReference*>(*localPointer.u.pointer)->u.variable.name[1], kAddressAbsolute);

  // Write through the pointer, then read it back; the variable's stamp advances.
  uLONG stamp = GetCellStamp(Variable(0));
  ValueCell value = Long(77);
  ValueCell* write[] = {&value, &pointer, kDereferenceStep, nullptr};
  EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite, write), 0);
  EXPECT_EQ(Variable(0)->u.longint, 77);
  EXPECT_EQ(GetCellStamp(Variable(0)), stamp + 1);
  // A pointer to a method's local reaches it while the method holds its cells, and nothing
  // once it let them go (its method returned: the memory is no longer the local's).
  ValueCell read = Cell(VT_UNTYPED);
  ValueCell* readPath[] = {&read, &localPointer, kDereferenceStep, nullptr};
  sLONG held = 1;
  void* hold[] = {&local, &held};
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, readPath), 0);
  EXPECT_EQ(read.type, VT_LONGINT);
  EXPECT_EQ(read.u.longint, 5);
  held = 0;
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  ValueCell gone = Cell(VT_UNTYPED);
  ValueCell* gonePath[] = {&gone, &localPointer, kDereferenceStep, nullptr};
  EXPECT_EQ(RuntimeErrors(true, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, gonePath), 1); }),
            std::vector<sLONG>{-20010});
  EXPECT_EQ(gone.type, VT_UNTYPED);

  // A value of another kind is error 7 and leaves the target alone.
  ValueCell real = Cell(VT_REAL);
  real.u.real = 1.5;
  ValueCell* wrong[] = {&real, &pointer, kDereferenceStep, nullptr};
  EXPECT_EQ(RuntimeErrors(false, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite, wrong), 1); }),
            std::vector<sLONG>{-20007});
  EXPECT_EQ(Variable(0)->u.longint, 77);

  // Pointers compare by what they designate.
  EXPECT_EQ(CompiledComparePointers(fFrame, &pointer, &pointer), 0);
  EXPECT_EQ(CompiledComparePointers(fFrame, &pointer, &localPointer), 1);
  ValueCell none = Cell(VT_POINTER);
  EXPECT_EQ(CompiledComparePointers(fFrame, &none, &none), 0);
  EXPECT_EQ(CompiledComparePointers(fFrame, &none, &pointer), 1);
  ValueCell copy = Cell(VT_POINTER);
  CompiledCopyPointer(fFrame, &pointer, &copy);
  EXPECT_EQ(CompiledComparePointers(fFrame, &pointer, &copy), 0);
  CompiledCopyPointer(fFrame, nullptr, &copy);
  EXPECT_EQ(copy.u.pointer, nullptr);

  // The designation a path reaches: an element of the array a pointer designates.
  ValueCell listPointer = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeProcess, Variable(1), &listPointer);
  ValueCell designation = Cell(VT_UNDEFINED), index = Long(2);
  ValueCell* designate[] = {&designation, &listPointer, kDereferenceStep, &index, nullptr};
  EXPECT_EQ(CompiledPointerPath(fFrame, 0, designate), 0);
  EXPECT_EQ(designation.type, VT_LONGINT);
  EXPECT_EQ(designation.marker, 1);
  VariableReference designated;
  std::memcpy(&designated, &designation.u, sizeof designated);
  EXPECT_EQ(sLONG(designated.u.variable.elementIndex), 2);
  EXPECT_EQ(fContext->ResolveDesignation(&designated), Variable(1));
  ClearValueCell(&listPointer);
  ClearValueCell(&pointer);
  ClearValueCell(&localPointer);
}

// A pointer to a local names the hold its method took on its cells: once the method returned, the
// next call at that depth holds its own local in the same cell, and the old pointer must reach
// nothing there, read or written; a pointer made in that call reaches it, also from a deeper call.
TEST_F(Services, APointerToALocalOfAReturnedCallMissesTheNextCallsCells) {
  ValueCell local = Long(5);
  sLONG held = 1;
  void* hold[] = {&local, &held};
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  ValueCell stale = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeLocal, &local, &stale);
  ValueCell read = Cell(VT_UNTYPED);
  ValueCell* readStale[] = {&read, &stale, kDereferenceStep, nullptr};
  EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, readStale), 0);
  EXPECT_EQ(read.u.longint, 5);
  held = 0;
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);

  local = Long(99);
  held = 1;
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  read = Cell(VT_UNTYPED);
  EXPECT_EQ(RuntimeErrors(true, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, readStale), 1); }),
            std::vector<sLONG>{-20010});
  EXPECT_EQ(read.type, VT_UNTYPED);
  ValueCell value = Long(1);
  ValueCell* writeStale[] = {&value, &stale, kDereferenceStep, nullptr};
  RuntimeErrors(true, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite, writeStale), 1); });
  EXPECT_EQ(local.u.longint, 99);

  ValueCell current = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeLocal, &local, &current);
  ValueCell inner = Long(0);
  sLONG innerHeld = 1;
  void* innerHold[] = {&inner, &innerHeld};
  CompiledMiscOperation(fFrame, kMiscLocalCells, innerHold);
  ValueCell* readCurrent[] = {&read, &current, kDereferenceStep, nullptr};
  EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, readCurrent), 0);
  EXPECT_EQ(read.u.longint, 99);
  innerHeld = 0;
  CompiledMiscOperation(fFrame, kMiscLocalCells, innerHold);
  held = 0;
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  ClearValueCell(&stale);
  ClearValueCell(&current);
}

TEST_F(Services, ArrayElementsThroughPaths) {
  ValueCell read = Cell(VT_LONGINT), index = Long(2);
  ValueCell* path[] = {&read, Variable(1), &index, nullptr};
  EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, path), 0);
  EXPECT_EQ(read.u.longint, 20);
  ValueCell value = Long(-5);
  path[0] = &value;
  uLONG stamp = GetCellStamp(Variable(1));
  EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite, path), 0);
  EXPECT_EQ(reinterpret_cast<sLONG*>(*Variable(1)->u.array.block)[2], -5);
  EXPECT_EQ(GetCellStamp(Variable(1)), stamp + 1);

  // Outside the array: error 1 with range checking; the walk stops either way.
  for (bool range : {false, true}) {
    index = Long(4);
    auto errors = RuntimeErrors(range, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite, path), 1); });
    EXPECT_EQ(errors, range ? std::vector<sLONG>{-20001} : kNone);
  }
  // An index on a value that is not an array.
  index = Long(1);
  ValueCell* notArray[] = {&read, Variable(0), &index, nullptr};
  EXPECT_EQ(RuntimeErrors(false, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, notArray), 1); }),
            std::vector<sLONG>{-20010});
  // An empty pointer: error 3 with range checking.
  ValueCell empty = Cell(VT_POINTER);
  ValueCell* deref[] = {&read, &empty, kDereferenceStep, nullptr};
  EXPECT_EQ(RuntimeErrors(true, [&] { EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead, deref), 1); }),
            std::vector<sLONG>{-20003});
}

// Asked for, a path raises what an interpreted line raises for the same fault, to the error
// method at the running method and line (without one, shown as the line's error); the statement
// stops either way, and only an index outside the array and an empty pointer depend on range
// checking.
TEST_F(Services, APathRaisesTheInterpretersErrorsWhenAsked) {
  uint8_t record[16] = {1, 0, 0, 0, 5, 0, 'P', 'a', 't', 'h', 's', 0};
  fFrame->currentMethod = record;
  fFrame->currentLine = 7;
  // The code keeps its method record also without range checking, as this runtime's compiler's does.
  fFrame->header->flags |= kHeaderRecordsMethodFlag;
  ValueCell pointer = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeProcess, Variable(1), &pointer);
  ValueCell countPointer = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeProcess, Variable(0), &countPointer);
  ValueCell empty = Cell(VT_POINTER), number = Long(4), text = Cell(VT_UNITEXT), real = Cell(VT_REAL);
  InitTextPayload(&text.u.unitext, nexa::VString("x"));
  real.u.real = 1.5;
  ValueCell read = Cell(VT_LONGINT), outside = Long(4), inside = Long(1);
  StShippedTexts texts;
  ASSERT_TRUE(texts.Loaded());
  const char* const outOfRange = "A value or a position is out of range.";
  const char* const noPointer = "The pointer does not point to a variable or a field.";
  const char* const otherKind = "The value cannot be converted to the type of its destination.";
  const struct {
    const char* what;
    sLONG direction;
    std::vector<ValueCell*> path;
    sLONG code;
    bool checked;  // raised only with range checking
    const char* text;
  } cases[] = {
      {"an element past the end, written", kPathWrite, {&number, Variable(1), &outside}, 53, true, outOfRange},
      {"an element past the end through a pointer", kPathRead, {&read, &pointer, kDereferenceStep, &outside}, 53, true,
       outOfRange},
      {"an index on what is no array", kPathRead, {&read, Variable(0), &inside}, 52, false, "An array was expected."},
      {"an empty pointer", kPathRead, {&read, &empty, kDereferenceStep}, 56, true, noPointer},
      {"a dereference of what is no pointer", kPathRead, {&read, Variable(0), kDereferenceStep}, 56, false, noPointer},
      {"a text into a longint element", kPathWrite, {&text, &pointer, kDereferenceStep, &inside}, 54, false, otherKind},
      {"a text into a longint", kPathWrite, {&text, &countPointer, kDereferenceStep}, 54, false, otherKind},
  };
  Variable(0)->u.longint = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ValueCell*> path = c.path;
    path.push_back(nullptr);
    for (bool range : {true, false}) {
      for (bool handler : {true, false}) {
        fContext->SetErrorHandlerFlag(handler);
        fDatabase.fHandledAt.clear();
        fFrame->rangeChecking = range ? 1 : 0;
        ErrorCapture errors;
        EXPECT_EQ(CompiledPathAccess(fFrame, c.direction | kPathLanguageErrors, path.data()), 1);
        const bool raised = range || !c.checked;
        const std::string at = std::to_string(c.code) + " in Paths at 7";
        EXPECT_EQ(fDatabase.fHandledAt, raised && handler ? std::vector<std::string>{at} : std::vector<std::string>{});
        EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), raised && !handler ? std::vector<sLONG>{c.code} : kNone);
        if (raised && !handler) {
          EXPECT_EQ(LastDescription(errors), c.text);
        }
        EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
      }
    }
    // Without asking, the path's own runtime errors as before.
    EXPECT_EQ(RuntimeErrors(true, [&] { CompiledPathAccess(fFrame, c.direction, path.data()); }).size(), 1u);
  }
  // Nothing was written on the way.
  EXPECT_EQ(Variable(0)->u.longint, 3);
  EXPECT_EQ(reinterpret_cast<sLONG*>(*Variable(1)->u.array.block)[1], 10);

  // A number goes into a number of another kind as an interpreted assignment takes it: rounded
  // into a longint, an element of a row too; read into a real.
  ValueCell grid = Cell(VT_UNDEFINED);
  ASSERT_EQ(NewTwoDimArrayCell(&grid, VT_ARRAY_LONGINT, 0), 0);
  ASSERT_EQ(ResizeArrayCell(&grid, VT_UNDEFINED, 0, 2, false), 0);
  for (sLONG row = 1; row <= 2; ++row) ASSERT_EQ(ResizeArrayCell(RowElement(&grid, row), VT_LONGINT, 0, 3, false), 0);
  ValueCell gridPointer = Cell(VT_UNDEFINED);
  CompiledMakePointer(fFrame, (1 << 8) | kScopeLocal, &grid, &gridPointer);
  sLONG held = 1;
  void* hold[] = {&grid, &held};
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  ValueCell two = Long(2), three = Long(3), realRead = Cell(VT_REAL);
  real.u.real = 34.6;
  ValueCell* intoElement[] = {&real, &pointer, kDereferenceStep, &inside, nullptr};
  ValueCell* intoVariable[] = {&real, &countPointer, kDereferenceStep, nullptr};
  ValueCell* intoRow[] = {&real, &gridPointer, kDereferenceStep, &two, &three, nullptr};
  ValueCell* readElement[] = {&realRead, &pointer, kDereferenceStep, &inside, nullptr};
  {
    ErrorCapture errors;
    EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite | kPathLanguageErrors, intoElement), 0);
    EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite | kPathLanguageErrors, intoVariable), 0);
    EXPECT_EQ(CompiledPathAccess(fFrame, kPathWrite | kPathLanguageErrors, intoRow), 0);
    EXPECT_EQ(CompiledPathAccess(fFrame, kPathRead | kPathLanguageErrors, readElement), 0);
    EXPECT_EQ(errors.Errors().size(), 0u);
  }
  EXPECT_EQ(reinterpret_cast<sLONG*>(*Variable(1)->u.array.block)[1], 35);
  EXPECT_EQ(Variable(0)->type, VT_LONGINT);
  EXPECT_EQ(Variable(0)->u.longint, 35);
  EXPECT_EQ(reinterpret_cast<sLONG*>(*RowElement(&grid, 2)->u.array.block)[3], 35);
  EXPECT_EQ(realRead.type, VT_REAL);
  EXPECT_EQ(realRead.u.real, 35.0);
  held = 0;
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  ClearValueCell(&gridPointer);
  ClearValueCell(&grid);
  fContext->SetErrorHandlerFlag(false);
  fFrame->rangeChecking = 0;
  fFrame->currentMethod = nullptr;
  fFrame->header->flags &= ~kHeaderRecordsMethodFlag;
  for (ValueCell* c : {&pointer, &countPointer, &text}) ClearValueCell(c);
}

TEST_F(Services, ClearVariable) {
  VariableReference reference;
  ASSERT_TRUE(fContext->MakeVariableReference(kScopeProcess, reinterpret_cast<const uint8_t*>("\x04LIST"), -1, &reference));
  CompiledDesignation designation{};
  std::memcpy(&designation, &reference, 38);
  designation.owner = 0;
  designation.elementIndex = 2;
  uLONG stamp = GetCellStamp(Variable(1));
  CompiledClearVariable(fFrame, &designation);
  const sLONG* elements = reinterpret_cast<sLONG*>(*Variable(1)->u.array.block);
  EXPECT_EQ(Variable(1)->u.array.count, 3);
  EXPECT_EQ(elements[1], 10);
  EXPECT_EQ(elements[2], 0);
  EXPECT_EQ(elements[3], 30);
  EXPECT_EQ(GetCellStamp(Variable(1)), stamp + 1);
  designation.elementIndex = -1;
  CompiledClearVariable(fFrame, &designation);
  EXPECT_EQ(Variable(1)->u.array.count, 0);

  CompiledDesignation copy{};
  CompiledCopyDesignation(fFrame, &copy, &designation, 7);
  EXPECT_EQ(sLONG(copy.elementIndex), 7);
  EXPECT_EQ(sLONG(copy.owner), fContext->GetIdentifier());  // a frame-relative form names its process
  EXPECT_EQ(std::memcmp(copy.name, designation.name, 6), 0);
}

TEST_F(Services, BlobsAndObjects) {
  BlobPayload source{0, nullptr}, target{0, nullptr};
  source.block = NewHandleChecked(4);
  std::memcpy(*source.block, "blob", 4);
  source.size = 4;
  CompiledCopyBlob(fFrame, &source, &target);
  ASSERT_EQ(target.size, 4u);
  EXPECT_EQ(std::memcmp(*target.block, "blob", 4), 0);
  EXPECT_NE(target.block, source.block);
  CompiledCopyBlob(fFrame, nullptr, &target);
  EXPECT_EQ(target.block, nullptr);
  EXPECT_EQ(target.size, 0u);
  CompiledCopyBlobNew(fFrame, &source, &target);
  EXPECT_EQ(target.size, 4u);
  CompiledMoveBlob(fFrame, &source, &target);
  EXPECT_EQ(target.block, source.block);
  DisposeHandleChecked(target.block);

  ValueCell a = Cell(VT_OBJECT), b = Cell(VT_OBJECT);
  a.u.object = new nexa::VJSONObject();
  CompiledAssignObject(fFrame, &a, &b);
  EXPECT_EQ(b.u.object, a.u.object);
  EXPECT_EQ(a.u.object->GetRefCount(), 2);
  CompiledAssignObject(fFrame, &a, &b);  // the same object: nothing
  EXPECT_EQ(a.u.object->GetRefCount(), 2);
  CompiledReleaseObject(fFrame, b.u.object);
  CompiledReleaseObject(fFrame, a.u.object);
}

// A command given the designation of a held local that holds nothing makes the value there, of
// the kind it writes, as it makes it in a variable never given one (a BLOB, an object); a local
// of a kind keeps it and refuses another.
TEST_F(Services, AHeldLocalHoldingNothingTakesTheKindACommandWrites) {
  ValueCell blob = Cell(VT_BLOB);
  blob.u.blob.block = NewHandleChecked(4);
  std::memcpy(*blob.u.blob.block, "blob", 4);
  blob.u.blob.size = 4;
  ValueCell object = Cell(VT_OBJECT);
  object.u.object = new nexa::VJSONObject();
  const struct {
    const char* what;
    uint8_t local;
    ValueCell* value;
    bool taken;
  } cases[] = {
      {"a BLOB into an undefined local", VT_UNDEFINED, &blob, true},
      {"an object into an undefined local", VT_UNDEFINED, &object, true},
      {"a BLOB into an untyped local", VT_UNTYPED, &blob, true},
      {"a BLOB into a longint local", VT_LONGINT, &blob, false},
      {"an object into a real local", VT_REAL, &object, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ValueCell locals[2] = {Cell(VT_UNDEFINED), Cell(c.local)};
    sLONG held = 2;
    HoldLocals(locals, &held);
    VDataSource* source = HeldLocalSource(&locals[1]);
    EXPECT_EQ(source->CanChangeType(), c.taken);
    ValueCell value = Cell(VT_UNDEFINED);
    ASSERT_TRUE(CopyValueCell(c.value, &value));
    const nexa::sWORD err = source->SetValue(&value, kDataSourceTake);
    EXPECT_EQ(err == 0, c.taken);
    EXPECT_EQ(locals[1].type, c.taken ? c.value->type : c.local);
    EXPECT_EQ(locals[1].marker, kPlainCellMarker);
    if (c.taken && c.value == &blob) {
      ASSERT_EQ(locals[1].u.blob.size, 4u);
      EXPECT_EQ(std::memcmp(*locals[1].u.blob.block, "blob", 4), 0);
      EXPECT_NE(locals[1].u.blob.block, blob.u.blob.block);
    }
    if (c.taken && c.value == &object) {
      EXPECT_EQ(locals[1].u.object, object.u.object);
    }
    ValueCell read = Cell(VT_UNDEFINED);
    EXPECT_EQ(source->GetValue(&read), 0);
    EXPECT_EQ(read.type, locals[1].type);
    source->Release();
    held = 0;
    HoldLocals(locals, &held);
    ClearValueCell(&locals[1]);
  }
  ClearValueCell(&blob);
  ClearValueCell(&object);
}

// A command growing a BLOB a held local holds works on the local's own block (its data source
// lends it) and commits it: the local keeps that block, grown, and nothing is freed under it.
TEST_F(Services, ABlobGrownInAHeldLocalsOwnBlockStaysTheLocals) {
  ValueCell locals[1] = {Cell(VT_BLOB)};
  locals[0].u.blob.block = NewHandleChecked(2);
  std::memcpy(*locals[0].u.blob.block, "ab", 2);
  locals[0].u.blob.size = 2;
  sLONG held = 1;
  HoldLocals(locals, &held);
  VDataSource* source = HeldLocalSource(&locals[0]);
  for (const char* added : {"cd", "ef"}) {
    SCOPED_TRACE(added);
    ValueCell lent = Cell(VT_UNDEFINED);
    ASSERT_EQ(source->GetValue(&lent), 0);
    ASSERT_EQ(lent.type, VT_BLOB);
    ValueCell working;
    std::memcpy(&working, &lent, sizeof working);
    const sLONG size = sLONG(working.u.blob.size);
    ASSERT_EQ(SetBlobSize(&working, size + 2, true, 0), 0);
    std::memcpy(*working.u.blob.block + size, added, 2);
    working.u.blob.size = nexa::uLONG(size + 2);
    EXPECT_EQ(source->SetValue(&working, kDataSourceTake), 0);
  }
  ASSERT_EQ(locals[0].type, VT_BLOB);
  ASSERT_EQ(locals[0].u.blob.size, 6u);
  EXPECT_EQ(std::memcmp(*locals[0].u.blob.block, "abcdef", 6), 0);
  source->Release();
  held = 0;
  HoldLocals(locals, &held);
  ClearValueCell(&locals[0]);
}

// Compiled code asks before a command whether its parameters fit the command's syntax, as the
// interpreter's parse asks: a parameter of the wrong kind is the line's error 59 naming what was
// expected there (58: more than the syntax takes), raised at the running method and line, and
// the command is not to be called.
TEST_F(Services, ACommandsParametersOfTheWrongKindRaiseTheParsesError) {
  // The program's catalog, left as the test found it: other tests run commands of no syntax.
  const bool hadCatalog = VLegacyLanguage::Get().CountCommands() > 0;
  struct EmptyCatalogAfter {
    bool empty;
    ~EmptyCatalogAfter() {
      if (empty) VLegacyLanguage::Get().Load({}, "/no/such/file");
    }
  } restore{!hadCatalog};
  auto* localizer = new nexa::VLocalizationManager(1033);
  const bool loaded = localizer->LoadDefaultLocalizationFolders(QZ_SOURCE_DIR "/app/Resources") == nexa::VE_OK &&
                      VLegacyLanguage::Get().Init(localizer, false, QZ_SOURCE_DIR "/app/Resources");
  localizer->Release();
  ASSERT_TRUE(loaded);
  StShippedTexts texts;
  ASSERT_TRUE(texts.Loaded());
  uint8_t record[16] = {1, 0, 0, 0, 6, 0, 'C', 'h', 'e', 'c', 'k', 's'};
  fFrame->currentMethod = record;
  fFrame->currentLine = 3;
  fFrame->header->flags |= kHeaderRecordsMethodFlag;

  auto command = [](const char* name) { return VLegacyLanguage::Get().FindCommand(nexa::VString(name)); };
  ValueCell number = Cell(VT_REAL), text = Cell(VT_UNITEXT), date = Cell(VT_DATE), one = Cell(VT_REAL);
  number.u.real = 12;
  one.u.real = 1;
  InitTextPayload(&text.u.unitext, nexa::VString("abc"));
  date.u.date = {1, 2, 2024};
  // Designations of held locals: a text, and a longint array.
  ValueCell locals[2] = {Cell(VT_UNITEXT), Cell(VT_UNDEFINED)};
  InitTextPayload(&locals[0].u.unitext, nexa::VString("xyz"));
  ASSERT_EQ(NewLongArrayCell(&locals[1], 2), 0);
  sLONG held = 2;
  void* hold[] = {locals, &held};
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  ValueCell textLocal = Cell(VT_UNDEFINED), arrayLocal = Cell(VT_UNDEFINED);
  void* designateText[] = {&locals[0], &textLocal};
  void* designateArray[] = {&locals[1], &arrayLocal};
  CompiledMiscOperation(fFrame, kMiscDesignateLocal, designateText);
  CompiledMiscOperation(fFrame, kMiscDesignateLocal, designateArray);

  const struct {
    const char* command;
    std::vector<ValueCell*> parameters;
    sLONG code;  // 0: the command may be called
    const char* text;
  } cases[] = {
      {"Substring", {&number, &one}, 59, "Expected a text."},
      {"Substring", {&text, &one}, 0, ""},
      {"Substring", {&textLocal, &one}, 0, ""},
      {"Day of", {&text}, 59, "Expected a date."},
      {"Day of", {&date}, 0, ""},
      {"Size of array", {&number}, 59, "Expected a variable."},
      {"Size of array", {&arrayLocal}, 0, ""},
      {"Length", {&text, &text}, 58, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + std::string(" of ") + std::to_string(c.parameters.size()));
    sLONG k = command(c.command), count = sLONG(c.parameters.size());
    ASSERT_GT(k, 0);
    void* operands[] = {&k, &count, const_cast<ValueCell**>(c.parameters.data())};
    for (bool handler : {false, true}) {
      fContext->SetErrorHandlerFlag(handler);
      fDatabase.fHandledAt.clear();
      ErrorCapture errors;
      EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscCheckCommandParameters, operands), c.code != 0 ? 1 : 0);
      const std::string at = std::to_string(c.code) + " in Checks at 3";
      EXPECT_EQ(fDatabase.fHandledAt, c.code && handler ? std::vector<std::string>{at} : std::vector<std::string>{});
      EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), c.code && !handler ? std::vector<sLONG>{c.code} : kNone);
      if (c.code && !handler && c.text) {
        EXPECT_EQ(LastDescription(errors), c.text);
      }
      EXPECT_EQ(GetPendingLanguageErrorCode(), 0);
    }
  }
  fContext->SetErrorHandlerFlag(false);
  held = 0;
  CompiledMiscOperation(fFrame, kMiscLocalCells, hold);
  for (ValueCell* c : {&text, &locals[0], &locals[1]}) ClearValueCell(c);
  fFrame->currentMethod = nullptr;
  fFrame->header->flags &= ~kHeaderRecordsMethodFlag;
}

TEST_F(Services, MiscellaneousOperations) {
  DateRecord first{1, 3, 2024}, second{28, 2, 2024}, out{0, 0, 0};
  sLONG order = 9, days = 2;
  void* compare[] = {&first, &second, &order};
  CompiledMiscOperation(fFrame, kMiscCompareDates, compare);
  EXPECT_EQ(order, 1);
  ValueCell difference = Cell(VT_REAL);
  void* subtract[] = {&first, &second, &difference};
  CompiledMiscOperation(fFrame, kMiscDateDifference, subtract);
  EXPECT_EQ(difference.u.real, 2.0);
  void* plus[] = {&second, &days, &out};
  CompiledMiscOperation(fFrame, kMiscDatePlusDays, plus);
  EXPECT_EQ(out.day, 1);
  EXPECT_EQ(out.month, 3);

  ValueCell text = Cell(VT_UNITEXT), word = Cell(VT_UNITEXT);
  StringToTextCell(nexa::VString("The quick brown fox"), &text);
  for (auto [candidate, expected] : std::initializer_list<std::pair<const char*, sLONG>>{{"quick", 0}, {"QUI@", 0}, {"qui", -1}, {"fox", 0}}) {
    StringToTextCell(nexa::VString(candidate), &word);
    sLONG found = 1;
    void* search[] = {&text, &word, &found};
    CompiledMiscOperation(fFrame, kMiscKeywordSearch, search);
    EXPECT_EQ(found, expected) << candidate;
    ClearValueCell(&word);
  }
  ClearValueCell(&text);

  ValueCell allowed = Cell(VT_UNDEFINED);
  sLONG access = 0;
  void* check[] = {&access, &allowed};
  CompiledMiscOperation(fFrame, kMiscUserAccess, check);
  EXPECT_EQ(allowed.u.boolean, 1);
  access = 3;  // no user access checker installed
  CompiledMiscOperation(fFrame, kMiscUserAccess, check);
  EXPECT_EQ(allowed.u.boolean, 0);

  sLONG code = -123;
  void* report[] = {&code};
  EXPECT_EQ(RuntimeErrors(false, [&] { CompiledMiscOperation(fFrame, kMiscReportError, report); }), std::vector<sLONG>{-123});
  EXPECT_EQ(CompiledMiscOperation(fFrame, 2063, report), 0);
}

// A property of a text, a number or a boolean is read and written in place, any property removed
// or told defined; anything else is left to the command (answered 0, nothing done), which gives
// its own kinds and errors.
TEST_F(Services, AnObjectsPlainPropertiesAreReadAndWrittenInPlaceAndTheRestLeftToTheCommand) {
  ValueCell object = Cell(VT_OBJECT), name = Cell(VT_UNITEXT), other = Cell(VT_UNITEXT);
  object.u.object = new nexa::VJSONObject();
  object.u.object->SetProperty(nexa::VString("first"), nexa::VJSONValue(nexa::VString("one")));
  StringToTextCell(nexa::VString("n"), &name);
  StringToTextCell(nexa::VString("first"), &other);
  auto call = [this](sLONG selector, ValueCell* a, ValueCell* b, ValueCell* c) {
    void* operands[] = {a, b, c};
    return CompiledMiscOperation(fFrame, selector, operands);
  };
  struct Written {
    ValueCell value;
    const char* kind;
  };
  ValueCell text = Cell(VT_UNITEXT);
  StringToTextCell(nexa::VString("two"), &text);
  ValueCell yes = Cell(VT_BOOLEAN);
  yes.u.boolean = 1;
  ValueCell real = Cell(VT_REAL);
  real.u.real = 2.5;
  for (const Written& w : std::initializer_list<Written>{{Long(7), "longint"}, {real, "real"}, {yes, "boolean"}, {text, "text"}}) {
    ValueCell value = w.value;
    EXPECT_EQ(call(kMiscWriteObjectProperty, &object, &name, &value), 1) << w.kind;
    // Read back into a cell that held a value of another kind: the property's own kind.
    ValueCell result = Cell(VT_UNITEXT);
    StringToTextCell(nexa::VString("old"), &result);
    result.marker = 3;
    EXPECT_EQ(call(kMiscReadObjectProperty, &object, &name, &result), 1) << w.kind;
    EXPECT_EQ(result.marker, 3);
    nexa::VJSONValue back;
    ASSERT_EQ(ValueCellToJSONValue(&result, back, false), 0) << w.kind;
    nexa::VJSONValue expected;
    ASSERT_EQ(ValueCellToJSONValue(&value, expected, false), 0);
    EXPECT_EQ(back.GetType(), expected.GetType()) << w.kind;
    EXPECT_EQ(back.GetNumber(), expected.GetNumber()) << w.kind;
    EXPECT_EQ(back.GetString().ToUTF8(), expected.GetString().ToUTF8()) << w.kind;
    EXPECT_EQ(int(result.type), value.type == VT_LONGINT ? int(VT_REAL) : int(value.type)) << w.kind;
    ClearValueCell(&result);
  }
  // Written over, a property keeps its place; the object has the two.
  EXPECT_EQ(object.u.object->GetPropertyCount(), 2);
  EXPECT_EQ(object.u.object->GetNthName(0).ToUTF8(), "first");

  // Left to the command, the result untouched: no such property, one of no plain kind, a name
  // that is no text, an object not made yet, what is no object, an error waiting.
  nexa::VJSONValue null;
  null.SetNull();
  object.u.object->SetProperty(nexa::VString("null"), null);
  ValueCell nullName = Cell(VT_UNITEXT), none = Cell(VT_UNITEXT), number = Long(3), empty = Cell(VT_OBJECT);
  StringToTextCell(nexa::VString("null"), &nullName);
  StringToTextCell(nexa::VString("none"), &none);
  ValueCell result = Long(11);
  EXPECT_EQ(call(kMiscReadObjectProperty, &object, &none, &result), 0);
  EXPECT_EQ(call(kMiscReadObjectProperty, &object, &nullName, &result), 0);
  EXPECT_EQ(call(kMiscReadObjectProperty, &object, &number, &result), 0);
  EXPECT_EQ(call(kMiscReadObjectProperty, &empty, &name, &result), 0);
  EXPECT_EQ(call(kMiscReadObjectProperty, &number, &name, &result), 0);
  EXPECT_EQ(int(result.type), int(VT_LONGINT));
  EXPECT_EQ(result.u.longint, 11);
  ValueCell nested = object;  // an object as a value
  EXPECT_EQ(call(kMiscWriteObjectProperty, &object, &none, &nested), 0);
  EXPECT_EQ(call(kMiscWriteObjectProperty, &object, &number, &real), 0);
  EXPECT_EQ(call(kMiscWriteObjectProperty, &empty, &name, &real), 0);
  EXPECT_EQ(empty.u.object, nullptr);
  SetPendingLanguageErrorCode(54);
  EXPECT_EQ(call(kMiscWriteObjectProperty, &object, &none, &real), 0);
  EXPECT_EQ(call(kMiscRemoveObjectProperty, &object, &other, nullptr), 0);
  SetPendingLanguageErrorCode(0);
  EXPECT_FALSE(object.u.object->HasProperty(nexa::VString("none")));
  EXPECT_EQ(object.u.object->GetPropertyCount(), 3);

  // Is object defined: a property of any kind, null too; none of the name.
  for (auto [asked, expected] : std::initializer_list<std::pair<ValueCell*, sLONG>>{{&other, 1}, {&nullName, 1}, {&none, 0}}) {
    sLONG defined = 7;
    void* operands[] = {&object, asked, &defined};
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscHasObjectProperty, operands), 1);
    EXPECT_EQ(defined, expected);
  }
  sLONG defined = 7;
  void* unmade[] = {&empty, &other, &defined};
  EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscHasObjectProperty, unmade), 0);
  EXPECT_EQ(defined, 7);

  EXPECT_EQ(call(kMiscRemoveObjectProperty, &object, &other, nullptr), 1);
  EXPECT_FALSE(object.u.object->HasProperty(nexa::VString("first")));
  // An object never made holds nothing to remove: done here, where the command asked for a variable.
  EXPECT_EQ(call(kMiscRemoveObjectProperty, &empty, &other, nullptr), 1);
  for (ValueCell* c : {&object, &name, &other, &text, &nullName, &none}) ClearValueCell(c);
}

// String of a number without a format: a whole number of the 32-bit range as its digits, any other
// as the interpreter writes it; the text replaces what the cell held.
TEST_F(Services, ANumbersTextIsItsDigitsWhenWhole) {
  struct Case {
    double number;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{{7, "7"}, {-2147483648.0, "-2147483648"}, {2147483647.0, "2147483647"},
                                                    {-0.0, "0"}, {1000, "1000"}, {-45, "-45"}}) {
    ValueCell out = Cell(VT_UNITEXT);
    StringToTextCell(nexa::VString("a text held before"), &out);
    double number = c.number;
    void* operands[] = {&number, &out};
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscNumberText, operands), 0);
    EXPECT_EQ(int(out.type), int(VT_UNITEXT));
    EXPECT_EQ(TextOf(out.u.unitext), nexa::VString(c.text).ToU16()) << c.text;
    ClearValueCell(&out);
  }
  for (double number : {2147483648.0, 2.5, -1e300}) {
    ValueCell out = Cell(VT_UNDEFINED);
    void* operands[] = {&number, &out};
    CompiledMiscOperation(fFrame, kMiscNumberText, operands);
    nexa::VString expected;
    RealToString(number, expected, false);
    EXPECT_EQ(TextOf(out.u.unitext), expected.ToU16()) << number;
    ClearValueCell(&out);
  }
}

TEST_F(Services, UnknownPluginReportsError9939) {
  ValueCell command = Long((4 << 16) | 2);
  command.marker = 2;
  CompiledPluginCall call{&command, nullptr, {{nullptr, 0, 0}}};
  EXPECT_EQ(RuntimeErrors(false, [&] { EXPECT_EQ(CallPluginCommand(fFrame, 0, &call), 0); }), std::vector<sLONG>{-9939});
}

// Without range checking only an index outside the array passes silently: an element of what is
// no array raises its error all the same.
TEST_F(Services, OnlyAnIndexOutsideTheArrayDependsOnRangeChecking) {
  ValueCell array = Cell(VT_UNDEFINED), number = Cell(VT_REAL), element = Cell(VT_REAL);
  ASSERT_EQ(NewArrayCell(&array, VT_ARRAY_REAL, 0, 2), 0);
  element.u.real = 4;
  sLONG checking = 0;
  double index = 9;
  for (sLONG selector : {sLONG(kMiscArrayRead), sLONG(kMiscArrayWrite)}) {
    SCOPED_TRACE(selector);
    void* outside[4] = {&array, &index, &element, &checking};
    ErrorCapture quiet;
    EXPECT_EQ(CompiledMiscOperation(fFrame, selector, outside), 0);
    EXPECT_EQ(quiet.CodesOf(kQzRuntimeComponent), kNone);
    index = 1;
    element = Cell(VT_REAL);
    void* noArray[4] = {&number, &index, &element, &checking};
    ErrorCapture raised;
    EXPECT_EQ(CompiledMiscOperation(fFrame, selector, noArray), 1);
    EXPECT_EQ(raised.CodesOf(kQzRuntimeComponent).size(), 1u);
    EXPECT_EQ(raised.CodesOf(kQzRuntimeComponent), std::vector<sLONG>{52});
    SetPendingLanguageErrorCode(0);
    index = 9;
  }
  // A value the elements cannot take, written: the interpreter's 54, not 52.
  ValueCell text = Cell(VT_UNITEXT);
  InitTextPayload(&text.u.unitext, nexa::VString("x"));
  index = 1;
  void* wrongKind[4] = {&array, &index, &text, &checking};
  {
    ErrorCapture raised;
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscArrayWrite, wrongKind), 1);
    EXPECT_EQ(raised.CodesOf(kQzRuntimeComponent), std::vector<sLONG>{54});
    SetPendingLanguageErrorCode(0);
  }
  ClearValueCell(&text);
  ClearValueCell(&array);
}

// The size of a row of a two-dimensional array is its columns; a row outside the array raises 53
// with range checking and is 0 without.
TEST_F(Services, ARowsSizeIsItsColumns) {
  ValueCell array = Cell(VT_UNDEFINED);
  sLONG command = kArrayCommandReal;
  double rows = 3, columns = 4;
  void* declare[4] = {&command, &array, &rows, &columns};
  ASSERT_EQ(CompiledMiscOperation(fFrame, kMiscArrayDeclare2D, declare), 0);
  struct Case {
    double row;
    sLONG checking;
    double size;
    std::vector<sLONG> raised;
  };
  for (const Case& c : std::initializer_list<Case>{
           {2, 1, 4, kNone}, {3, 0, 4, kNone}, {0, 1, 0, kNone}, {4, 0, 0, kNone}, {4, 1, 0, {53}}, {-1, 1, 0, {53}}}) {
    double row = c.row, size = 99;
    sLONG checking = c.checking;
    void* operands[4] = {&array, &row, &size, &checking};
    ErrorCapture errors;
    EXPECT_EQ(CompiledMiscOperation(fFrame, kMiscArrayRowSize, operands), c.raised.empty() ? 0 : 1) << c.row;
    EXPECT_EQ(size, c.size) << c.row;
    EXPECT_EQ(errors.CodesOf(kQzRuntimeComponent), c.raised) << c.row;
    SetPendingLanguageErrorCode(0);
  }
  ClearValueCell(&array);
}
