#include "platform/fundus/VErrorContext.h"

#include <gtest/gtest.h>

#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VTask.h"

using namespace nexa;

namespace {

constexpr OsType kTest = MakeOsType('t', 'e', 's', 't');

VErrorBase* NewError(sLONG code) { return new VErrorBase(MakeVError(kTest, code)); }

class TestLocalizer : public VRefCountedImpl<ILocalizer> {
 public:
  bool LocalizeErrorCode(VError error, VString& out) const override {
    if (ErrorCode(error) != 5) return false;
    out = "File {path} is locked by {who}";
    return true;
  }
  bool LocalizeStringWithKey(const VString&, VString&) const override { return false; }
  bool LocalizeStringWithIndex(sLONG, sLONG, VString&) const override { return false; }
  sLONG GetLocalizationLanguage() const override { return 0; }
};

sLONG PushInFiber(VTask* task) {
  task->PushRetainedError(NewError(99));
  return 0;
}

}  // namespace

TEST(VErrorContext, InstallersCaptureAndHandOnOrDropTheirErrors) {
  VTask* task = VTask::GetCurrent();
  task->FlushErrors();
  task->PushRetainedError(NewError(1));
  {
    StErrorContextInstaller keeping;  // keeps by default
    task->PushRetainedError(NewError(2));
    EXPECT_EQ(keeping.GetLastError(), MakeVError(kTest, 2));
    EXPECT_EQ(keeping.GetContext()->GetErrorCount(), 1);
    {
      StErrorContextInstaller dropping(false);
      task->PushRetainedError(NewError(3));
      EXPECT_EQ(task->GetLastError(), MakeVError(kTest, 3));
      EXPECT_FALSE(task->IsErrorContextSilent());
    }
    EXPECT_EQ(task->GetLastError(), MakeVError(kTest, 2));
    {
      StErrorContextInstaller silent(false, true);
      EXPECT_TRUE(task->IsErrorContextSilent());
    }
  }
  VErrorContext* base = task->GetErrorContext(false);
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->GetErrorCount(), 2);
  EXPECT_EQ(ErrorCode(base->GetFirst()->GetError()), 1);
  EXPECT_EQ(ErrorCode(base->GetLast()->GetError()), 2);
  task->FlushErrors();
  EXPECT_EQ(task->GetLastError(), VE_OK);
}

TEST(VErrorContext, EachTaskHasItsOwnErrorStack) {
  VTask* main = VTask::GetCurrent();
  main->FlushErrors();
  auto* fiber = new VTask(nullptr, 0, eTaskStyleFiber, PushInFiber);
  ASSERT_TRUE(fiber->Run());
  EXPECT_EQ(main->GetLastError(), VE_OK);
  EXPECT_EQ(ErrorCode(fiber->GetLastError()), 99);
  fiber->Release();
}

TEST(VErrorBase, TextsComeFromTheComponentsLocalizerWithPlaceholdersFilled) {
  auto error = VRefPtr<VErrorBase>::Adopt(NewError(5));
  error->SetParameter("path", VString("/tmp/a"));
  error->SetParameter("who", VString("Bob"));
  error->SetParameter("path", VString("/tmp/b"));  // replaces
  VString text;
  error->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "Error 5 of component 'test'");

  auto localizer = VRefPtr<TestLocalizer>::Adopt(new TestLocalizer());
  VErrorBase::RegisterLocalizer(kTest, localizer.Get());
  error->GetErrorDescription(text);
  EXPECT_EQ(text.ToUTF8(), "File /tmp/b is locked by Bob");
  error->GetErrorString(text);
  EXPECT_EQ(text.ToUTF8(), "'test' 5");
  VString name;
  VTaskID id = 0;
  error->GetTaskName(name, id);
  EXPECT_EQ(id, VTask::GetCurrentID());
  VErrorBase::RegisterLocalizer(kTest, nullptr);
  EXPECT_EQ(VErrorBase::RetainLocalizer(kTest), nullptr);
}

TEST(VErrorContext, NoneHeldUntilAContextHoldsAnErrorAndAgainOnceItLetsGo) {
  const bool before = VErrorContext::NoneHeld();
  VRefPtr<VErrorContext> context = VRefPtr<VErrorContext>::Adopt(new VErrorContext);
  context->PushRetainedError(NewError(1));
  EXPECT_FALSE(VErrorContext::NoneHeld());
  context->Flush();
  EXPECT_EQ(VErrorContext::NoneHeld(), before);
  {
    VRefPtr<VErrorContext> other = VRefPtr<VErrorContext>::Adopt(new VErrorContext);
    other->PushRetainedError(NewError(2));
    other->PushErrorsFrom(*other);  // itself: nothing added
    context->PushErrorsFrom(*other);
    EXPECT_EQ(other->GetErrorCount(), 1);
    EXPECT_FALSE(VErrorContext::NoneHeld());
  }
  EXPECT_FALSE(VErrorContext::NoneHeld());  // the copy pushed into `context` stands
  context->Flush();
  EXPECT_EQ(VErrorContext::NoneHeld(), before);
}
