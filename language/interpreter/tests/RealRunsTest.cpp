#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/LoopBody.h"
#include "language/interpreter/NumberProgram.h"
#include "language/interpreter/tests/MethodFixture.h"

namespace {

// The slot of local `name` in the decoded code.
uint16_t LocalSlot(const DecodedCode& code, const std::string& name) {
  for (size_t slot = 0; slot < code.CountVariables(); ++slot) {
    const DecodedVariable& variable = code.GetVariable(uint16_t(slot));
    if (variable.scope == 0 && variable.name[0] == name.size() &&
        std::memcmp(variable.name + 1, name.data(), name.size()) == 0)
      return uint16_t(slot);
  }
  return kNoDecodedSlot;
}

}  // namespace

// The runs on plain reals (a For loop's rounds, a method of numbers) take each operator of
// arithmetic: a line holding one they refused ran through the operator table at every round.
TEST(RealRuns, ALoopRunsItsRoundsOverEveryOperatorOfArithmetic) {
  const uint8_t operators[] = {kOpPlus, kOpMinus, kOpMultiply, kOpDivide, kOpModulo};
  for (uint8_t op : operators) {
    SCOPED_TRACE(int(op));
    VQzTokens* code = MakeMethod({L().Local("x").Assign().Num(0),
                                  L().For().Open().Local("i").Sep().Num(1).Sep().Num(10).Close(),
                                  L().Local("x").Assign().Local("x").Op(kOpPlus).Open().Local("i").Op(op).Num(7).Close(),
                                  L().Local("y").Assign().Local("x").Op(op).Local("i").Op(op).Num(2),
                                  L().EndFor()});
    const DecodedCode& decoded = *code->GetDecoded();
    for (nexa::sLONG n = 1; n <= 5; ++n) ASSERT_NE(decoded.GetLine(n, code->GetLine(n)), nullptr);
    EXPECT_NE(BuildLoopBody(decoded, 3, 5, LocalSlot(decoded, "i")), nullptr);
    code->Release();
  }
}

TEST(RealRuns, AMethodOfNumbersRunsOnRealsOverEveryOperatorOfArithmetic) {
  const uint8_t operators[] = {kOpPlus, kOpMinus, kOpMultiply, kOpDivide, kOpModulo};
  for (uint8_t op : operators) {
    SCOPED_TRACE(int(op));
    VQzTokens* code = MakeMethod({L().If().Open().Param(1).Op(kOpLess).Num(2).Close(),
                                  L().Param(0).Assign().Param(1).Op(op).Num(3),
                                  L().Else(),
                                  L().Param(0).Assign().Num(1).Op(op).Open().Param(1).Op(op).Param(2).Close(),
                                  L().EndIf()});
    const NumberProgram* program = code->GetDecoded()->GetNumberProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->reals);
    code->Release();
  }
}
