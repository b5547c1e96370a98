// SQL blocks handed to the compiler: the engine's reading of the block, the expressions with
// local variables as token lists, the bound targets and the summary appended to the block's list.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/compiler/ACompiler.h"
#include "design/compiler/DQzCtoQz.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;
using namespace qzcompiler;

namespace {

// A compiler that keeps what the host hands it: blocks, token lists and their tokens.
class SQLRecordingCompiler final : public IQzCompiler {
 public:
  struct List {
    std::vector<std::vector<uint8_t>> tokens;
    std::vector<uint8_t> block;
  };
  void Release() override { delete this; }
  Block NewBlock(int32_t size, const void* data) override {
    blocks.push_back(std::make_unique<std::vector<uint8_t>>(size_t(size)));
    if (data) std::memcpy(blocks.back()->data(), data, size_t(size));
    return blocks.back().get();
  }
  void DisposeBlock(Block) override {}
  void* LockBlock(Block b) override { return static_cast<std::vector<uint8_t>*>(b)->data(); }
  void UnlockBlock(Block) override {}
  IQzCompilerOptions* NewOptions() override { return nullptr; }
  bool Compile(IQzCompilerOptions*) override { return true; }
  bool DeclareProjectMethod(const uint8_t*, int32_t, int32_t, int32_t) override { return true; }
  bool DeclareDatabaseMethod(int32_t, void*) override { return true; }
  bool DeclareComponent(int32_t, const uint8_t*, int32_t, int32_t, int32_t) override { return true; }
  bool DeclareComponentMethod(int32_t, const uint8_t*, int32_t, const void*, int32_t) override { return true; }
  void DeclarePluginCommand(void*, const uint8_t*, int32_t, int32_t, int32_t, const uint8_t*) override {}
  void DeclareConstant(const uint8_t*, int16_t, int16_t, int32_t, const void*, int32_t) override {}
  void DeclarePluginResource(const void*, int32_t) override {}
  void DeclarePluginCommandDescription(const void*, int32_t*) override {}
  void DeclareTable(int16_t, const uint8_t*, int32_t) override {}
  bool DeclareField(int16_t, int16_t, int16_t, const uint8_t*, int32_t, int32_t) override { return true; }
  bool DeclareForm(int16_t, int32_t, const uint8_t*, int32_t) override { return true; }
  bool DeclareFormObject(void*, int32_t, const uint8_t*, const uint8_t*, int32_t) override { return true; }
  void AppendTokenBytes(TokenList, const void*, int32_t) override {}
  void AppendToken(TokenList list, const void* token) override {
    const auto* t = static_cast<const uint8_t*>(token);
    sLONG size = TokenSize(t);
    static_cast<List*>(list)->tokens.emplace_back(t, t + size);
  }
  TokenList FinishTokenList(Block tokens, void*) override {
    finished.push_back(std::make_unique<List>());
    finished.back()->block = *static_cast<std::vector<uint8_t>*>(tokens);
    return finished.back().get();
  }
  std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks;
  std::vector<std::unique_ptr<List>> finished;
};

SQLRecordingCompiler* gSQLRecording = nullptr;

IQzCompiler* SQLRecordingEntry(IQzCtoQz*, void*) {
  gSQLRecording = new SQLRecordingCompiler;
  return gSQLRecording;
}

void SQLTestLanguage() {
  static bool done = [] {
    VIntlMgr* us = VIntlMgr::Create(1033);
    VIntlMgr::SetDefaultMgr(us);
    us->Release();
    const std::string resources = QZ_SOURCE_DIR "/app/Resources";
    auto* localizer = new VLocalizationManager(1033);
    localizer->LoadDefaultLocalizationFolders(resources);
    VLegacyLanguage::Get().Init(localizer, false, resources);
    localizer->Release();
    return true;
  }();
  (void)done;
}

std::vector<uint8_t> SQLTestCounted(const std::string& text) {
  std::vector<uint8_t> out(1, uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

struct SQLTestRun {
  std::unique_ptr<ACompiler> compiler;
  SQLRecordingCompiler::List listA;
  void Check(const std::vector<std::string>& lines, bool where) {
    std::vector<std::vector<uint8_t>> counted;
    std::vector<const uint8_t*> pointers;
    for (const std::string& l : lines) counted.push_back(SQLTestCounted(l));
    for (const auto& c : counted) pointers.push_back(c.data());
    compiler->GetHost()->CheckSQLBlock(pointers.data(), int32_t(pointers.size()), nullptr, &listA, where ? 1 : 0);
  }
  // The kinds of list A's tokens.
  std::vector<uint8_t> Kinds() const {
    std::vector<uint8_t> kinds;
    for (const auto& t : listA.tokens) kinds.push_back(t[0]);
    return kinds;
  }
  // The longint constants of list A, in order.
  std::vector<sLONG> Longs() const {
    std::vector<sLONG> values;
    for (const auto& t : listA.tokens) {
      if (t[0] == kTokenConstant && t[2] == kTokenLongint) {
        sLONG v;
        std::memcpy(&v, t.data() + 4, 4);
        values.push_back(v);
      }
    }
    return values;
  }
};

SQLTestRun SQLTestNewRun() {
  SQLTestLanguage();
  SQLTestRun run;
  run.compiler.reset(ACompiler::CreateWithEntry(nullptr, SQLRecordingEntry));
  return run;
}

}  // namespace

TEST(SQLBlocksTest, AWhereClauseIsReadAfterItsQuery) {
  SQLTestRun run = SQLTestNewRun();
  ASSERT_TRUE(run.compiler);
  run.Check({"ID = :$id ", "AND name = :vName"}, true);
  EXPECT_EQ(run.compiler->GetHost()->GetLastSQLText().ToUTF8(),
            "SELECT * FROM [MyFakeTable] WHERE ID = :$id AND name = :vName");
  // One statement, one expression list (the local $id); vName has no local: no list.
  ASSERT_EQ(gSQLRecording->finished.size(), 1u);
  std::vector<sLONG> longs = run.Longs();
  // count 1; statement 0 with 1 list at position 0 holding 1 local; no bound target.
  EXPECT_EQ(longs, (std::vector<sLONG>{1, 0, 1, 0, 1, 0}));
  // List A starts with the local itself, then the summary's operator.
  ASSERT_GE(run.Kinds().size(), 4u);
  EXPECT_EQ(run.Kinds()[0], kTokenSeparator);
  EXPECT_EQ(run.Kinds()[1], kTokenLocalVariable);
  EXPECT_EQ(run.Kinds()[3], kTokenOperator);
  // The expression's own tokens: the local became parameter 1.
  const std::vector<uint8_t>& block = gSQLRecording->finished[0]->block;
  ASSERT_GE(block.size(), 20u);
  EXPECT_EQ(block[16], kTokenParameter);
  EXPECT_EQ(block[18], 1);
}

TEST(SQLBlocksTest, ExpressionsWithoutLocalsGiveNoListAndNoSummary) {
  SQLTestRun run = SQLTestNewRun();
  run.Check({"SELECT name FROM Item WHERE price > :vPrice"}, false);
  EXPECT_TRUE(gSQLRecording->finished.empty());
  EXPECT_TRUE(run.listA.tokens.empty());
}

TEST(SQLBlocksTest, LocalTargetsAreBoundAndTheSpecialOnesNever) {
  SQLTestRun run = SQLTestNewRun();
  run.Check({"SELECT name, price FROM Item WHERE price > :$min INTO :$name, :vPrice"}, false);
  std::vector<sLONG> longs = run.Longs();
  // count 1; statement 0, 1 list (position 0, 1 local); 1 bound target: position 0 ($name).
  EXPECT_EQ(longs, (std::vector<sLONG>{1, 0, 1, 0, 1, 1, 0}));

  bool local = true;
  SQLRecordingCompiler::List other;
  EXPECT_FALSE(run.compiler->GetHost()->SendSQLVariableTokens(VString("-1001"), &other, &local, true));
  EXPECT_FALSE(local);
  EXPECT_FALSE(run.compiler->GetHost()->SendSQLVariableTokens(VString("vPrice"), &other, &local, false));
  EXPECT_TRUE(run.compiler->GetHost()->SendSQLVariableTokens(VString("vPrice"), &other, &local, true));
  EXPECT_FALSE(local);
  EXPECT_TRUE(run.compiler->GetHost()->SendSQLVariableTokens(VString("$n"), &other, &local, false));
  EXPECT_TRUE(local);
  EXPECT_FALSE(run.compiler->GetHost()->SendSQLVariableTokens(VString("$a+1"), &other, &local, true));
}

TEST(SQLBlocksTest, AnUnreadableBlockLeavesTheListAlone) {
  SQLTestRun run = SQLTestNewRun();
  run.Check({"SELEKT nothing FROM"}, false);
  EXPECT_TRUE(run.listA.tokens.empty());
}
