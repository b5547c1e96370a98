// A plug-in resolves the name of a variable of compiled code to the form compiled code designates
// it by; interpreted, or for a name the code does not know, the name stays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/interpreter/CompiledDesignation.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "plugins/host/PluginHostCallbacks.h"

namespace {

class PluginCompiledNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramTables tables;
    tables.processVariables = {{"COUNT", CellSlot(1), VT_LONGINT, true}};
    tables.interprocessVariables = {{"GLOBAL", CellSlot(0) - nexa::sLONG(tables.headerOffset), VT_REAL, true}};
    InstallProgram(fDatabase, tables);
    fRoot = NewCompiledLanguageRoot(&fDatabase, nullptr);
    ASSERT_NE(fRoot, nullptr);
    fContext = AsCompiledContext(fRoot->NewContext(nullptr, nullptr));
    ASSERT_NE(fContext, nullptr);
  }
  void TearDown() override {
    if (fContext) fContext->Release();
    if (fRoot) fRoot->Release();
  }
  // String 1 after the call from a method of the compiled process.
  std::string Resolved(const char* name, bool interprocess) {
    QzHostCallBlock b{};
    b.name[0] = uint8_t(std::strlen(name));
    std::memcpy(b.name + 1, name, b.name[0]);
    b.flag = interprocess ? 1 : 0;
    calcblock call(fContext, nullptr);
    HostCallFrame frame;
    frame.block = &b;
    frame.selector = 532;
    frame.calc = &call;
    DispatchEngineSelectorExtended(&frame, nullptr);
    EXPECT_EQ(b.error, 0);
    return std::string(reinterpret_cast<const char*>(b.name), size_t(b.name[0]) + 1);
  }
  static std::string Form(uint8_t mode, nexa::sLONG offset) {
    uint8_t form[32];
    MakeOffsetAddressForm(form, mode, offset);
    return std::string(reinterpret_cast<const char*>(form), size_t(form[0]) + 1);
  }

  TestDatabase fDatabase;
  VDBLanguageRoot_compiled* fRoot = nullptr;
  VDBLanguageContext_compiled* fContext = nullptr;
};

TEST_F(PluginCompiledNames, AVariableOfCompiledCodeBecomesItsAddressForm) {
  const nexa::sLONG process = nexa::sLONG(CellSlot(1) - fRoot->GetHeader()->processFrameOffset);
  EXPECT_EQ(Resolved("COUNT", false), Form(kAddressProcess, process));
  EXPECT_EQ(Resolved("GLOBAL", true), Form(kAddressInterprocess, CellSlot(0) - nexa::sLONG(fRoot->GetHeader()->headerOffset)));
  // A name of the other scope, or that the code does not know, stays as it was.
  EXPECT_EQ(Resolved("COUNT", true), std::string("\x05" "COUNT"));
  EXPECT_EQ(Resolved("NONE", false), std::string("\x04" "NONE"));
  EXPECT_EQ(Resolved("", false), std::string(1, '\0'));
}

}  // namespace
