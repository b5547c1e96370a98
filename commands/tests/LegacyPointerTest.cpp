// Language pointers that the legacy toolbox makes from a variable's name while a method runs:
// the host resolves the name in that method's process and call, and the reference the toolbox
// keeps leads back to the variable itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/interpreter/CommandParameters.h"
#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/LegacyToolboxProbe.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/ToolboxVariableReference.h"

namespace {

struct LegacyPointerProbe {
  const char* name;
  oldbox::sLONG index;
  oldbox::sLONG scope;
};

// What each probe gave: its pointer kind, then the value read through the reference.
std::vector<std::string> gLegacyPointerReads;

void ReadThroughLegacyPointers(CommandCall& call) {
  static constexpr LegacyPointerProbe kProbes[] = {
      {"vTotal", -1, 1}, {"$count", -1, 0}, {"gShared", -1, 2}, {"aList", 2, 1},
      {"vMissing", -1, 1}, {"vTotal", 3, 1}, {"gShared", -1, 1},
  };
  for (const LegacyPointerProbe& probe : kProbes) {
    oldbox::VStr<31> name;
    name.SetAnsiCString(probe.name);
    oldbox::VPointer pointer(name, probe.index, probe.scope);
    std::string read = std::to_string(pointer.GetPointerKind());
    oldbox::VHandle handle = pointer.GetReferenceHandle();
    uint8_t bytes[kToolboxVariableReferenceSize];
    std::memcpy(bytes, *handle, sizeof bytes);
    vuzorere::DisposeHandle(reinterpret_cast<vuzorere::Handle>(handle));
    VariableReference reference;
    FromToolboxVariableReference(bytes, &reference);
    if (VDataSource* source = NewFieldOrVariableDataSource(call.block->GetLanguageContext(), &reference)) {
      double value = 0;
      read += source->GetReal(&value) == 0 ? " " + std::to_string(int(value)) : " unread";
      source->Release();
    }
    gLegacyPointerReads.push_back(read);
  }
  SetLongResult(call, 1);
}

TEST(LegacyPointers, ANamedVariableResolvesToTheRunningMethodsOwn) {
  DatabaseCommandRunner db(R"(<base name="Pointers"><table name="T"><field name="f" type="9"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Inner", "$count:=3\nvDone:=Milliseconds")) << db.ParseErrors();
  double error = 0;
  {
    StLegacyToolboxProbe toolbox(ReadThroughLegacyPointers);
    ASSERT_TRUE(toolbox.IsReady());
    gLegacyPointerReads.clear();
    error = db.Run(
        "$count:=12\nvTotal:=5\n<>gShared:=7\nLongint array(aList;3)\naList{2}:=9\nvDone:=Milliseconds\nInner");
  }
  EXPECT_EQ(error, 0) << db.ParseErrors();
  // Process, local, interprocess and element pointers read their variable; a name nobody
  // declared, an element of a plain variable and a scope that does not hold the name give nil.
  const std::vector<std::string> once = {"1 5", "1 12", "1 7", "1 9", "0", "0", "0"};
  std::vector<std::string> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  expected[8] = "1 3";  // the local of the inner call
  EXPECT_EQ(gLegacyPointerReads, expected);
}

}  // namespace
