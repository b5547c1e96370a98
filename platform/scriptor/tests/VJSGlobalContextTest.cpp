#include "platform/scriptor/VJSGlobalContext.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VReal.h"

using nexa::VJSGlobalContext;
using nexa::VRefPtr;
using nexa::VString;
using nexa::VValueSingle;

namespace {

struct Evaluation {
  bool ran = false;
  std::unique_ptr<VValueSingle> value;
  VString exception;
};

Evaluation Evaluate(VJSGlobalContext* context, const char* script) {
  Evaluation out;
  VValueSingle* value = nullptr;
  out.ran = context->EvaluateScript(VString(script), nullptr, &value, &out.exception);
  out.value.reset(value);
  return out;
}

VRefPtr<VJSGlobalContext> NewContext() {
  auto context = VRefPtr<VJSGlobalContext>::Adopt(VJSGlobalContext::Create());
  EXPECT_TRUE(context);
  return context;
}

TEST(VJSGlobalContextTest, ValuesComeBackAsTheirToolboxKinds) {
  auto context = NewContext();
  Evaluation number = Evaluate(context.Get(), "6 * 7");
  ASSERT_TRUE(number.ran);
  auto* real = dynamic_cast<nexa::VReal*>(number.value.get());
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->GetReal(), 42.0);

  Evaluation flag = Evaluate(context.Get(), "1 < 2");
  auto* boolean = dynamic_cast<nexa::VBoolean*>(flag.value.get());
  ASSERT_NE(boolean, nullptr);
  EXPECT_TRUE(boolean->GetBoolean());

  // Text keeps characters outside the Western repertoire both ways.
  Evaluation text = Evaluate(context.Get(), "'Łódź ' + 'Привет'.length");
  auto* string = dynamic_cast<VString*>(text.value.get());
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(string->ToUTF8(), "Łódź 6");

  Evaluation object = Evaluate(context.Get(), "({a: [1, 'x'], b: null})");
  string = dynamic_cast<VString*>(object.value.get());
  ASSERT_NE(string, nullptr);
  EXPECT_EQ(string->ToUTF8(), "{\"a\":[1,\"x\"],\"b\":null}");

  for (const char* nothing : {"undefined", "null", "var unset;"}) {
    Evaluation none = Evaluate(context.Get(), nothing);
    EXPECT_TRUE(none.ran) << nothing;
    EXPECT_EQ(none.value, nullptr) << nothing;
  }
}

TEST(VJSGlobalContextTest, GlobalsStayInTheirOwnContext) {
  auto first = NewContext();
  auto second = NewContext();
  ASSERT_TRUE(Evaluate(first.Get(), "var kept = 5;").ran);
  Evaluation again = Evaluate(first.Get(), "kept + 1");
  ASSERT_TRUE(again.ran);
  EXPECT_EQ(dynamic_cast<nexa::VReal&>(*again.value).GetReal(), 6.0);
  Evaluation elsewhere = Evaluate(second.Get(), "kept");
  EXPECT_FALSE(elsewhere.ran);
  EXPECT_NE(elsewhere.exception.ToUTF8().find("kept"), std::string::npos) << elsewhere.exception.ToUTF8();
}

TEST(VJSGlobalContextTest, FailuresReportTheirTextAndLeaveTheContextUsable) {
  auto context = NewContext();
  struct Case {
    const char* script;
    const char* inException;
  };
  for (const Case& c : {Case{"throw new Error('refused')", "refused"}, Case{"this is not JavaScript", "SyntaxError"},
                        Case{"throw 12", "12"}, Case{"(function f() { return 1 + f(); })()", "RangeError"}}) {
    Evaluation failed = Evaluate(context.Get(), c.script);
    EXPECT_FALSE(failed.ran) << c.script;
    EXPECT_EQ(failed.value, nullptr) << c.script;
    EXPECT_NE(failed.exception.ToUTF8().find(c.inException), std::string::npos)
        << c.script << ": " << failed.exception.ToUTF8();
  }
  Evaluation after = Evaluate(context.Get(), "'still' + ' here'");
  ASSERT_TRUE(after.ran);
  EXPECT_EQ(dynamic_cast<VString&>(*after.value).ToUTF8(), "still here");
}

}  // namespace
