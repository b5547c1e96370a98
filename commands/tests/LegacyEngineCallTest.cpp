// Engine calls the legacy toolbox makes through the host entries it was started with, while a
// method runs: a formula run in that method (30), an expression's value (31) and a value
// formatted for display (47) act in the running method's process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/interpreter/CommandParameters.h"
#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/LegacyToolboxProbe.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "plugins/host/PluginHostCallbacks.h"

namespace {

std::vector<std::string> gEngineCallAnswers;

void SetEngineCallPString(uint8_t* out, const char* text) {
  out[0] = uint8_t(std::strlen(text));
  std::memcpy(out + 1, text, out[0]);
}

// The value of an expression through the classic entry, as text ("error N" on failure).
std::string EngineCallValueOf(const char* expression) {
  QzHostCallBlock block{};
  SetEngineCallPString(block.name, expression);
  const int32_t error = oldbox::VEngine::GetCallbackEntry()(-31, &block);
  if (error != 0) return "error " + std::to_string(error);
  double real = 0;
  std::memcpy(&real, block.real, sizeof real);
  switch (block.long1) {
    case 1: return std::to_string(int(real));
    case 9: return std::to_string(block.longValue);
    default: return "kind " + std::to_string(block.long1);
  }
}

// Lets every text run, as the program's check lets a user's own formulas.
class AllowingEveryFormula : public oldbox::IEngineDelegate {
 public:
  oldbox::VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(oldbox::sLONG, oldbox::VConverterDescriptor*) override { return false; }
  bool IsFormulaTextAllowed(const oldbox::VString&) override { return true; }
};

// An expression's value through the toolbox's own evaluation, as text.
std::string ToolboxValueOf(const std::u16string& expression) {
  AllowingEveryFormula allowing;
  oldbox::IEngineDelegate* before = oldbox::VEngine::GetEngineDelegate();
  oldbox::VEngine::SetEngineDelegate(&allowing);
  oldbox::VText text;
  text.FromUniBlock(reinterpret_cast<const oldbox::UniChar*>(expression.data()), 0, oldbox::sLONG(expression.size()));
  oldbox::VValue* value = oldbox::VEngine::EvaluateExpressionText(text);
  oldbox::VEngine::SetEngineDelegate(before);
  if (!value) return "none";
  const std::string out = std::to_string(value->GetLong());
  delete value;
  return out;
}

void CallTheEngineFromTheToolbox(CommandCall& call) {
  gEngineCallAnswers.push_back(EngineCallValueOf("vTotal*2"));
  // Longer than a counted Mac string, and beyond the Mac set: the host reads them whole.
  std::u16string sum = u"vTotal";
  for (int i = 0; i < 150; ++i) sum += u"+1";
  gEngineCallAnswers.push_back(ToolboxValueOf(sum));
  gEngineCallAnswers.push_back(ToolboxValueOf(u"Length(\"\u65E5\u672C\u8A9E\")"));
  // A formula through the Unicode entry, run in this method.
  QzHostCallBlockUni uni{};
  const std::u16string formula = u"vSet:=vTotal+37";
  std::vector<uint16_t> units(formula.begin(), formula.end());
  uni.text.units = units.data();
  uni.text.length = int32_t(units.size());
  gEngineCallAnswers.push_back(std::to_string(oldbox::VEngine::GetEntryPoint()(-30, &uni)));
  uni.text.units = nullptr;
  gEngineCallAnswers.push_back(EngineCallValueOf("vSet"));
  QzHostCallBlock format{};
  format.long1 = 9;
  format.longValue = 1234567;
  SetEngineCallPString(format.name, "###,###,##0");
  oldbox::VEngine::GetCallbackEntry()(-47, &format);
  gEngineCallAnswers.emplace_back(reinterpret_cast<const char*>(format.string + 1), format.string[0]);
  SetLongResult(call, 1);
}

TEST(LegacyEngineCalls, TheToolboxsEngineCallsActInTheRunningMethod) {
  DatabaseCommandRunner db(R"(<base name="EngineCalls"><table name="T"><field name="f" type="9"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  StLegacyToolboxProbe toolbox(CallTheEngineFromTheToolbox);
  ASSERT_TRUE(toolbox.IsReady());
  gEngineCallAnswers.clear();
  const double error = db.Run("vTotal:=5\nvDone:=Milliseconds\nvAfter:=vSet");
  toolbox.EndProbe();
  // Outside a method there is nothing to run in.
  const std::string outside = EngineCallValueOf("1+1");
  EXPECT_EQ(error, 0) << db.ParseErrors();
  EXPECT_EQ(gEngineCallAnswers, (std::vector<std::string>{"10", "155", "3", "0", "42", "1,234,567"}));
  EXPECT_EQ(outside, "error -1");
}

}  // namespace
