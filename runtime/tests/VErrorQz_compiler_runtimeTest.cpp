#include "runtime/VErrorQz_compiler_runtime.h"

#include <gtest/gtest.h>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VObject.h"

TEST(VErrorQz_compiler_runtime, CodeAndDescription) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetIndexedString(159, 5, nexa::VString("A character position is outside the string."));
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  auto error = nexa::VRefPtr<VErrorQz_compiler_runtime>::Adopt(new VErrorQz_compiler_runtime(5));
  EXPECT_EQ(nexa::ErrorComponent(error->GetError()), kQzRuntimeComponent);
  EXPECT_EQ(nexa::ErrorCode(error->GetError()), -20005);  // the 16-bit code sign-extended
  EXPECT_EQ(error->GetRuntimeErrorNumber(), 5);
  nexa::VString text;
  error->GetErrorDescription(text);
  EXPECT_EQ(text, nexa::VString("A character position is outside the string."));
  error->GetActionDescription(text);
  EXPECT_TRUE(text.IsEmpty());
  VQzLocalizationManager::SetApplicationManager(nullptr);
}
