// The two host entries a plug-in calls: selectors that would make the host follow an address the
// plug-in gives are refused on both, reals travel as doubles, and broadcasts reach nobody when
// there is nobody.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "language/values/ValueCell.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/ToolboxVariableReference.h"
#include "runtime/DateTimeText.h"
#include "plugins/host/tests/PluginHostFixture.h"

#include <cstring>

TEST(PluginEntries, SelectorsTakingAddressesAreRefusedOnBothEntries) {
  for (int16_t selector : {258, 259, 300, 681, 685, 687, 693, 19, 20, 125, 126, 612, 614}) {
    for (int16_t s : {selector, int16_t(-selector)}) {
      QzHostCallBlock legacy{};
      legacy.handle = &legacy;  // an address the host must not follow
      legacy.long1 = 77;
      PluginHostCallback(s, &legacy);
      EXPECT_EQ(legacy.error, -1) << s;
      EXPECT_EQ(legacy.long1, 77) << s;
      auto uni = std::make_unique<QzHostCallBlockUni>();
      uni->legacy.handle = uni.get();
      uni->objects[0] = uni.get();
      uni->legacy.long1 = 77;
      PluginEntryPoint(s, uni.get());
      EXPECT_EQ(uni->legacy.error, -1) << s;
      EXPECT_EQ(uni->legacy.long1, 77) << s;
    }
  }
}

TEST(PluginEntries, TheHostAnswersRealsAsDoubles) {
  QzHostCallBlock legacy{};
  PluginHostCallback(56, &legacy);
  EXPECT_EQ(legacy.nativeReal, 1);
  EXPECT_EQ(legacy.error, 0);
  auto uni = std::make_unique<QzHostCallBlockUni>();
  PluginEntryPoint(56, uni.get());
  EXPECT_EQ(uni->legacy.nativeReal, 1);
  EXPECT_EQ(uni->legacy.long2, kPluginHostVersion);
}

TEST_F(PluginHost, ABroadcastToAnEmptyListAnswersMinusOne) {
  ASSERT_TRUE(Load({}));
  EXPECT_EQ(fList->CountPlugins(), 0);
  EXPECT_EQ(BroadcastToPlugins(-3, 0, 1), -1);
  EXPECT_EQ(BroadcastToPlugins(-2, 0, 0), -1);
  // An index outside the list calls nobody either.
  EXPECT_EQ(CallPluginEntry(-1, 5, 0), -1);
}

TEST_F(PluginHost, CapabilitiesFollowTheVersionWord) {
  ASSERT_TRUE(Load({"versions"}));
  struct Case {
    const char* name;
    uint8_t flags;
  } cases[] = {
      {"V0x500", 0},
      {"V0x650", VQzPlugin::kCapA | VQzPlugin::kCapB},
      {"V0x1170", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC},
      {"V0x11170", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC | VQzPlugin::kCapD},
      {"L0x1400", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC | VQzPlugin::kCapD},  // no E through QuazPack
      {"X0x1400", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC | VQzPlugin::kCapD | VQzPlugin::kCapE},
  };
  for (const Case& c : cases) {
    VQzPlugin* p = Plugin(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->fCapabilities, c.flags) << c.name;
    EXPECT_EQ(p->fExtended, c.name[0] != 'L') << c.name;
  }
  // Process notices only reach plug-ins of 0x650 and later.
  BroadcastToPlugins(-3, 0, 7);
  BroadcastToPlugins(-4, 0, 7);
  const std::string log = Log();
  EXPECT_EQ(log.find("V0x500 -3"), std::string::npos);
  EXPECT_EQ(log.find("V0x500 -4"), std::string::npos);
  EXPECT_NE(log.find("V0x650 -3"), std::string::npos);
  EXPECT_NE(log.find("V0x650 process 7"), std::string::npos);
  EXPECT_NE(log.find("V0x650 -4"), std::string::npos);
}

TEST_F(PluginHost, InitialisationAndEndRunInOrderAndReleaseTheData) {
  ASSERT_TRUE(Load({"main"}));
  VQzPlugin* test = Plugin("QzTest");
  VQzPlugin* other = Plugin("QzOther");
  ASSERT_TRUE(test && other);
  EXPECT_EQ(other->fIndex, 1);  // folders are read by name
  EXPECT_EQ(test->fIndex, 2);
  EXPECT_NE(test->fData, nullptr);
  EXPECT_NE(Log().find("QzTest index " + std::to_string(test->fIndex) + " size 48"), std::string::npos);
  BroadcastToPlugins(-2, 0, 0);
  EXPECT_EQ(test->fData, nullptr);
  EXPECT_EQ(other->fData, nullptr);
  const std::string log = Log();
  const size_t first = log.find(std::string(fList->GetPlugin(1)->fName.ToUTF8()) + " -2");
  const size_t second = log.find(std::string(fList->GetPlugin(2)->fName.ToUTF8()) + " -2");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_GT(first, second);  // the last plug-in first
  // Without plug-ins enabled a broadcast to all calls nobody.
  SetPluginsEnabled(false);
  EXPECT_EQ(BroadcastToPlugins(-3, 0, 1), 0);
}

TEST_F(PluginHost, TheBoundaryLetsNothingThrough) {
  ASSERT_TRUE(Load({"main"}));
  // A plug-in that throws ends the call with an error, naming the plug-in and what it threw;
  // quiet, it is only logged.
  int32_t result = 0;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CallPluginCommandByIndex(nullptr, Command("QzTest Throw"), nullptr, &result, true));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("QzTest"), std::string::npos) << logged;
  EXPECT_NE(logged.find("thrown inside the plug-in"), std::string::npos) << logged;
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(fResponder.GetRequests().empty());
  result = 0;
  EXPECT_FALSE(CallPluginCommandByIndex(nullptr, Command("QzTest Throw"), nullptr, &result, false));
  EXPECT_EQ(result, -1);
  ASSERT_EQ(fResponder.GetRequests().size(), 1u);
  EXPECT_TRUE(Shown("QzTest"));
  EXPECT_TRUE(Shown("thrown inside the plug-in"));
  // Refused selectors: an address-taking one and an unknown one, each -1.
  int32_t refused = 0;
  void* params[] = {&refused};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzTest Refused"), params, &result, true));
  EXPECT_EQ(refused, -1 * 1000 + -1);
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzOther Refused"), params, &result, true));
  EXPECT_EQ(refused, -1 * 1000 + -1);
  // After the calls (the throwing one included) the host's state is the one before.
  EXPECT_EQ(GetCurrentPluginValue(), 0);
  EXPECT_EQ(VQzPluginContext::GetCurrent(), nullptr);
}

TEST(PluginCallbacks, SelectorsAreNormalisedAndUnknownOnesRefused) {
  struct Case {
    int16_t selector;
    int16_t error;
  } cases[] = {{0, -1}, {718, -1}, {1000, -1}, {-32768, -1}, {620, -1}, {258, -1}, {-300, -1}, {686, -1}};
  for (const Case& c : cases) {
    QzHostCallBlock block{};
    block.long1 = 77;
    PluginHostCallback(c.selector, &block);
    EXPECT_EQ(block.error, c.error) << c.selector;
    EXPECT_EQ(block.long1, 77) << c.selector;
  }
  // 91 in both forms: the current process number.
  for (int16_t s : {int16_t(91), int16_t(-91)}) {
    QzHostCallBlock block{};
    block.long1 = 77;
    PluginHostCallback(s, &block);
    EXPECT_EQ(block.error, 0);
    EXPECT_NE(block.long1, 77);
  }
  // Outside any form a plug-in is on page 1.
  {
    QzHostCallBlock page{};
    PluginHostCallback(80, &page);
    EXPECT_EQ(page.error, 0);
    EXPECT_EQ(page.long1, 1);
  }
  // The engine entries answer the error.
  QzHostCallBlock block{};
  EXPECT_EQ(EngineCallbackEntry(999, &block), -1);
  auto* uni = new QzHostCallBlockUni{};
  EXPECT_EQ(EngineEntryPoint(999, uni), -1);
  // Formulas need a language context.
  EXPECT_EQ(PluginEntryPoint(-30, uni), 0);
  EXPECT_EQ(uni->legacy.error, -1);
  delete uni;
}

namespace {
struct KeyboardRecordDelegate : oldbox::IEngineDelegate {
  char* storage = nullptr;
  oldbox::VHandle record = &storage;
  int handedOut = 0;
  oldbox::VHandle released = nullptr;
  oldbox::VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(oldbox::sLONG, oldbox::VConverterDescriptor*) override { return false; }
  oldbox::VHandle GetKeyboardMapping() override {
    ++handedOut;
    return record;
  }
  void ReleaseKeyboardMapping(oldbox::VHandle given) override { released = given; }
};

struct StEngineDelegate {
  oldbox::IEngineDelegate* previous = oldbox::VEngine::GetEngineDelegate();
  explicit StEngineDelegate(oldbox::IEngineDelegate* delegate) { oldbox::VEngine::SetEngineDelegate(delegate); }
  ~StEngineDelegate() { oldbox::VEngine::SetEngineDelegate(previous); }
};
}  // namespace

TEST(PluginCallbacks, EngineEntryServesTheToolboxKeyboardSettings) {
  KeyboardRecordDelegate delegate;
  StEngineDelegate installed(&delegate);
  auto uni = std::make_unique<QzHostCallBlockUni>();
  // Saving the settings (sent at each start-up without a mapping file) succeeds and keeps nothing.
  uni->legacy.error = 5;
  EXPECT_EQ(EngineEntryPoint(-592, uni.get()), 0);
  EXPECT_EQ(uni->legacy.error, 0);
  EXPECT_EQ(delegate.handedOut, 0);
  // The record comes from the delegate and goes back to it.
  EXPECT_EQ(EngineEntryPoint(-598, uni.get()), 0);
  EXPECT_EQ(uni->legacy.error, 0);
  EXPECT_EQ(uni->legacy.handle, static_cast<QzHandle>(delegate.record));
  EXPECT_EQ(delegate.handedOut, 1);
  EXPECT_EQ(EngineEntryPoint(-599, uni.get()), 0);
  EXPECT_EQ(uni->legacy.error, 0);
  EXPECT_EQ(delegate.released, delegate.record);
  // Without a delegate there is no record, and giving back none is harmless.
  oldbox::VEngine::SetEngineDelegate(nullptr);
  EXPECT_EQ(EngineEntryPoint(-598, uni.get()), 0);
  EXPECT_EQ(uni->legacy.handle, nullptr);
  EXPECT_EQ(EngineEntryPoint(-599, uni.get()), 0);
}

TEST(PluginCallbacks, BlocksConvertBetweenMacAndUnicodeStrings) {
  QzHostCallBlock legacy{};
  legacy.name[0] = 3;
  std::memcpy(legacy.name + 1, "abc", 3);
  legacy.string[0] = 2;
  std::memcpy(legacy.string + 1, "xy", 2);
  legacy.long2 = 42;
  auto* uni = new QzHostCallBlockUni{};
  ToUnicodeBlock(&legacy, uni, 0);
  EXPECT_EQ(uni->name[0], 0);
  EXPECT_EQ(uni->legacy.long2, 42);
  ToUnicodeBlock(&legacy, uni, 3);
  EXPECT_EQ(uni->name[0], u'a');
  EXPECT_EQ(uni->name[3], 0);
  EXPECT_EQ(uni->string[1], u'y');
  uni->name[0] = u'z';
  QzHostCallBlock back{};
  FromUnicodeBlock(&back, uni, 1);
  EXPECT_EQ(back.name[0], 3);
  EXPECT_EQ(back.name[1], 'z');
  EXPECT_EQ(back.string[0], 0);  // not asked for
  delete uni;
}


// Texts are read by the kind asked for, into the field that kind travels in; the toolbox asks
// with the negated number, a plug-in with the plain one.
TEST(PluginEntries, TheEngineReadsTextsByKindAndTellsTheCentury) {
  struct Case {
    const char* text;
    int32_t kind;
    int32_t longValue;
    int16_t shortValue;
  } cases[] = {{"13:05", 11, 47100, 0}, {"1:05:07", 11, 3907, 0}, {"no time", 11, 0, 0}, {"", 11, 0, 0},
               {"a-1-2b3", 9, 123, 0}, {"-12", 9, -12, 0}, {"--7", 8, 0, 7}, {"-40000", 8, 0, int16_t(-40000)},
               {"13:05", 0x10B, 47100, 0}, {"13:05", 2, 0, 0}};
  for (const Case& c : cases) {
    for (int16_t selector : {int16_t(-61), int16_t(61)}) {
      SCOPED_TRACE(testing::Message() << c.text << " kind " << c.kind << " selector " << selector);
      QzHostCallBlock block{};
      block.long1 = c.kind;
      block.string[0] = uint8_t(std::strlen(c.text));
      std::memcpy(block.string + 1, c.text, block.string[0]);
      EXPECT_EQ(EngineCallbackEntry(selector, &block), 0);
      EXPECT_EQ(block.longValue, c.longValue);
      EXPECT_EQ(block.shortValue, c.shortValue);
      EXPECT_EQ(block.long1, c.kind) << "the kind stays";
    }
  }
  // A real and a date, through a plug-in's entry and the toolbox's.
  for (bool toolbox : {false, true}) {
    SCOPED_TRACE(toolbox ? "toolbox" : "plug-in");
    QzHostCallBlock real{};
    real.long1 = 1;
    std::memcpy(real.string, "\x04" "2.75", 5);
    QzHostCallBlock date{};
    date.long1 = 4;
    std::memcpy(date.string, "\x0A" "2020-12-25", 11);
    if (toolbox) {
      EXPECT_EQ(EngineCallbackEntry(-61, &real), 0);
      EXPECT_EQ(EngineCallbackEntry(-61, &date), 0);
    } else {
      PluginHostCallback(61, &real);
      PluginHostCallback(61, &date);
    }
    double value = 0;
    std::memcpy(&value, real.real, sizeof value);
    EXPECT_EQ(value, 2.75);
    DateRecord read{};
    std::memcpy(&read, date.date, sizeof read);
    EXPECT_EQ(read.day, 25);
    EXPECT_EQ(read.month, 12);
    EXPECT_EQ(read.year, 2020);
  }
  QzHostCallBlock century{};
  EXPECT_EQ(EngineCallbackEntry(-531, &century), 0);
  nexa::sLONG base = 0, pivot = 0;
  GetCenturyWindow(base, pivot);
  EXPECT_EQ(century.long1, pivot);
  EXPECT_EQ(century.long2, base / 100);
  EXPECT_GE(century.long2, 19);
}

TEST(PluginEntries, TheToolboxKeepsVariableReferencesInItsOwnLayout) {
  VariableReference variable;
  ClearVariableReference(&variable);
  variable.isVariable = 1;
  variable.scope = 2;
  std::memcpy(variable.u.variable.name, "\5Total", 6);
  variable.u.variable.elementIndex = 2;
  variable.u.variable.owner = 0x01020304;
  uint8_t bytes[kToolboxVariableReferenceSize];
  ToToolboxVariableReference(variable, bytes);
  uint8_t expected[kToolboxVariableReferenceSize] = {5, 'T', 'o', 't', 'a', 'l'};
  const uint8_t tail[] = {4, 3, 2, 1, 2, 0, 0, 0, 2, 0};  // owner, element index, scope, unused
  std::memcpy(expected + 32, tail, sizeof tail);
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  VariableReference back;
  FromToolboxVariableReference(bytes, &back);
  EXPECT_EQ(back.isVariable, 1);
  EXPECT_EQ(back.scope, 2);
  EXPECT_EQ(std::memcmp(back.u.variable.name, "\5Total", 6), 0);
  EXPECT_EQ(int(back.u.variable.elementIndex), 2);
  EXPECT_EQ(int(back.u.variable.owner), 0x01020304);

  VariableReference field;
  ClearVariableReference(&field);
  field.u.field.table = 5;
  field.u.field.field = 3;
  ToToolboxVariableReference(field, bytes);
  const uint8_t fieldBytes[8] = {0, 0, 3, 0, 5, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, fieldBytes, 8), 0);
  EXPECT_EQ(std::count(bytes + 8, bytes + sizeof bytes, 0), long(sizeof bytes - 8));
  FromToolboxVariableReference(bytes, &back);
  EXPECT_EQ(back.isVariable, 0);
  EXPECT_EQ(int(back.u.field.table), 5);
  EXPECT_EQ(int(back.u.field.field), 3);
}

// Without a running process the toolbox's variable services do nothing and answer -1, on
// both of the toolbox's entries.
TEST(PluginEntries, VariablesAreReadAndWrittenOnlyInALanguageProcess) {
  for (int16_t selector : {-19, -20, -125, -126}) {
    SCOPED_TRACE(selector);
    ValueCell cell{};
    cell.type = VT_BLOB;
    auto uni = std::make_unique<QzHostCallBlockUni>();
    uni->name[0] = u'v';
    uni->legacy.handle = &cell;
    EXPECT_EQ(EngineEntryPoint(selector, uni.get()), -1);
    QzHostCallBlock legacy{};
    legacy.name[0] = 1;
    legacy.name[1] = 'v';
    legacy.handle = &cell;
    EXPECT_EQ(EngineCallbackEntry(selector, &legacy), -1);
    EXPECT_EQ(cell.type, VT_BLOB) << "the cell is left alone";
  }
}

TEST(PluginEntries, AVariableNameResolvesOnlyInALanguageProcess) {
  QzHostCallBlock block{};
  block.name[0] = 5;
  std::memcpy(block.name + 1, "Total", 5);
  block.handle = &block;
  EXPECT_EQ(EngineCallbackEntry(-513, &block), -1);
  EXPECT_EQ(block.handle, nullptr);
}
