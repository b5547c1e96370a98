// The legacy toolbox, started as the program starts it, reads and writes the variables of the
// method that reaches it, through the host's variable and text services.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/QzLegacyToolbox.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/LegacyToolboxProbe.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "language/values/ValueCell.h"

namespace {

std::vector<std::string> gToolboxSaw;

std::string ToolboxUtf8(const oldbox::VString& text) {
  oldbox::UniChar units[300];
  text.ToUniCString(units, 300);
  std::u16string wide;
  for (const oldbox::UniChar* unit = units; *unit; ++unit) wide.push_back(char16_t(*unit));
  return nexa::VString(wide).ToUTF8();
}

struct ToolboxName {
  explicit ToolboxName(const char* text) {
    bytes[0] = oldbox::uBYTE(std::strlen(text));
    std::memcpy(bytes + 1, text, bytes[0]);
  }
  oldbox::uBYTE bytes[256];
};

// What the toolbox reads of a variable: its kind and its value as text, elements joined by ",".
std::string ToolboxReads(const char* name) {
  std::unique_ptr<oldbox::VValue> value(oldbox::VEngine::ReadVariableValue(ToolboxName(name).bytes, 10));
  if (!value) return "none";
  std::string out = std::to_string(value->GetValueKind()) + ":";
  if (auto* texts = dynamic_cast<oldbox::VArrayString*>(value.get())) {
    for (oldbox::sLONG i = 1; i <= texts->GetCount(); ++i) out += (i > 1 ? "," : "") + ToolboxUtf8(*texts->GetStringPtr(i));
    return out + "@" + std::to_string(texts->GetSelectedIndex());
  }
  oldbox::VStr<255> text;
  value->GetString(text);
  return out + ToolboxUtf8(text);
}

// What the host answers the toolbox's variable read (19) of a name given in Unicode, with a
// value cell or none: the error, and whether the cell was touched.
std::string HostReads(const char* name, bool withCell) {
  auto block = std::make_unique<QzHostCallBlockUni>();
  for (size_t i = 0; name[i]; ++i) block->name[i] = uint16_t(uint8_t(name[i]));
  ValueCell cell{};
  cell.type = VT_BLOB;  // a kind the read never answers
  block->legacy.handle = withCell ? &cell : nullptr;
  const int32_t error = EngineEntryPoint(-19, block.get());
  return std::to_string(error) + (cell.type == VT_BLOB ? " untouched" : " read");
}

void ToolboxMeetsTheMethodsVariables(CommandCall& call) {
  for (const char* name : {"vTotal", "<>gCity", "atNames", "asCodes", "vMissing", "$local"})
    gToolboxSaw.push_back(ToolboxReads(name));
  // The host refuses a read without a cell, or of a name longer than a variable's can be.
  gToolboxSaw.push_back(HostReads("vTotal", true));
  gToolboxSaw.push_back(HostReads("vTotal", false));
  gToolboxSaw.push_back(HostReads("vANameOfThirtyOneCharactersLong", true));
  gToolboxSaw.push_back(HostReads("vANameOfThirtyTwoCharactersLongX", true));
  const std::u16string zurich = u"Z\u00fcrich";
  oldbox::VText city;
  city.FromUniBlock(reinterpret_cast<const oldbox::UniChar*>(zurich.data()), 0, oldbox::sLONG(zurich.size()));
  gToolboxSaw.push_back(std::to_string(oldbox::VEngine::WriteVariable(oldbox::VLong(12), ToolboxName("vFromToolbox").bytes, 10, 1)));
  gToolboxSaw.push_back(std::to_string(oldbox::VEngine::WriteVariable(city, ToolboxName("<>gFromToolbox").bytes, 10, 1)));
  gToolboxSaw.push_back(std::to_string(oldbox::VEngine::WriteVariable(city, ToolboxName("$local").bytes, 10, 1)));
  SetLongResult(call, 1);
}

TEST(ProgramLegacyToolbox, TheToolboxReadsAndWritesTheRunningMethodsVariables) {
  DatabaseCommandRunner db(R"(<base name="ToolboxVariables"><table name="T"><field name="f" type="9"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(StartProgramLegacyToolbox(std::string(QZ_SOURCE_DIR) + "app/Resources"));
  {
    StLegacyToolboxProbe probe(ToolboxMeetsTheMethodsVariables, false);
    ASSERT_TRUE(probe.IsReady());
    gToolboxSaw.clear();
    const double error = db.Run(
        "vTotal:=5\n<>gCity:=\"Gen\xc3\xa8ve\"\nText array(atNames;2)\natNames{1}:=\"Ann\"\natNames{2}:=\"Bob\"\n"
        "atNames:=2\nString array(10;asCodes;1)\nasCodes{1}:=\"AB\"\nvDone:=Milliseconds\n"
        "vBack:=vFromToolbox+1\nvCity:=<>gFromToolbox");
    EXPECT_EQ(error, 0) << db.ParseErrors();
  }
  StopProgramLegacyToolbox();
  EXPECT_EQ(gToolboxSaw, (std::vector<std::string>{"5:5", "8:Gen\xc3\xa8ve", "107:Ann,Bob@2", "107:AB@0",
                                                     "0:", "none", "0 read", "-1 untouched", "0 read",
                                                     "-1 untouched", "1", "1", "0"}));
  EXPECT_EQ(db.Number("vBack"), 13);
  EXPECT_EQ(db.Text("vCity"), "Z\xc3\xbcrich");
}

}  // namespace
