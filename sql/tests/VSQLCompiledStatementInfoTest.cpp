// What compiled code tells the SQL runners about a statement.
#include <gtest/gtest.h>

#include <cstring>

#include "language/interpreter/CommandCall.h"
#include "sql/VSQLCompiledStatementInfo.h"

namespace {

VariableReference Variable(const char* name) {
  VariableReference reference;
  std::memset(&reference, 0, sizeof reference);
  reference.isVariable = 1;
  reference.scope = 1;
  reference.u.variable.name[0] = uint8_t(std::strlen(name));
  std::memcpy(reference.u.variable.name + 1, name, std::strlen(name));
  reference.u.variable.elementIndex = -1;
  return reference;
}

}  // namespace

TEST(VSQLCompiledStatementInfo, TargetsAnswerByColumn) {
  VSQLCompiledStatementInfo info;
  info.AddTarget(Variable("vA"), 0);
  info.AddTarget(Variable("vC"), 2);
  EXPECT_TRUE(info.HasTargetForColumn(0));
  EXPECT_FALSE(info.HasTargetForColumn(1));
  ASSERT_NE(info.GetTargetForColumn(2), nullptr);
  EXPECT_EQ(info.GetTargetForColumn(2)->u.variable.name[1], 'v');
  EXPECT_EQ(info.GetTargetForColumn(2)->u.variable.name[2], 'C');
  info.AddCall(12, 1, 1);
  info.AddCallArgument(Variable("vX"));
  EXPECT_TRUE(info.HasCall(1));
  EXPECT_FALSE(info.HasCall(2));
  EXPECT_FALSE(info.CallMethod(2, nullptr, nullptr));
}

TEST(VSQLCompiledStatementInfo, AnEmptyPoolBuildsNothing) {
  // Parameter 3 on: no variable first, so the counts that follow are not read.
  ValueCell count;
  count.type = VT_LONGINT;
  count.marker = kCommandValueMarker;
  count.u.longint = 5;
  void* parameters[] = {nullptr, nullptr, &count, &count};
  CommandCall call;
  call.parameters = parameters;
  call.parameterCount = 4;
  std::vector<std::unique_ptr<VSQLCompiledStatementInfo>> infos;
  VSQLCompiledStatementInfo::LoadCompiledStatementInfos(call, infos);
  EXPECT_TRUE(infos.empty());
}
