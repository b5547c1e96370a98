#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/fundus/VJSONCloner.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VTime.h"

using namespace nexa;

namespace {

VJSONValue Parse(const std::string& text, sLONG options = kJSONImport_Strict) {
  VJSONValue value;
  VString message;
  VError err = VJSONImporter::ParseString(VString(text.c_str()), value, options, &message);
  EXPECT_EQ(err, VE_OK) << text << ": " << message.ToUTF8();
  return value;
}

std::string Write(const VJSONValue& value, sLONG options = kJSONWrite_QuoteStrings) {
  VString text;
  VJSONWriter writer(options);
  EXPECT_EQ(writer.StringifyValue(value, text), VE_OK);
  return text.ToUTF8();
}

VRefPtr<VJSONObject> NewObject() { return VRefPtr<VJSONObject>::Adopt(new VJSONObject); }
VRefPtr<VJSONArray> NewArray() { return VRefPtr<VJSONArray>::Adopt(new VJSONArray); }

}  // namespace

TEST(VJSON, ParseAndStringifyRoundTrip) {
  struct Case {
    const char* text;
    const char* written;  // compact form
  } cases[] = {
      {"null", "null"},
      {"true", "true"},
      {" false ", "false"},
      {"0", "0"},
      {"-1.5", "-1.5"},
      {"1E21", "1e+21"},
      {"1e-7", "1e-7"},
      {"12345678901234567890", "12345678901234567000"},
      {"\"a\\\"b\\\\c\\/d\\n\\t\\u0001\"", "\"a\\\"b\\\\c/d\\n\\t\\u0001\""},
      {"\"\\u00e9\\ud83d\\ude00\"", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1,[2,[3,[]]]]", "[1,[2,[3,[]]]]"},
      {"{\"b\":1,\"a\":2,\"c\":{\"z\":null}}", "{\"b\":1,\"a\":2,\"c\":{\"z\":null}}"},  // order kept
      {"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
      {" { \"x\" : [ true , null , \"\" ] }\n", "{\"x\":[true,null,\"\"]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VJSONValue value = Parse(c.text);
    std::string written = Write(value);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(Write(Parse(written)), written);
  }
}

TEST(VJSON, IndentedText) {
  VJSONValue value = Parse("{\"a\":[1,2],\"b\":{},\"c\":{\"d\":\"e\"}}");
  EXPECT_EQ(Write(value, kJSONWrite_QuoteStrings | kJSONWrite_Indent),
            "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t],\n\t\"b\": {},\n\t\"c\": {\n\t\t\"d\": \"e\"\n\t}\n}");
  EXPECT_EQ(Write(Parse(Write(value, 9))), Write(value));
}

TEST(VJSON, BadTextGivesAClearError) {
  struct Case {
    const char* text;
    sLONG line, column;
  } cases[] = {
      {"", 1, 1},
      {"{", 1, 2},  // the end of the text
      {"[1,]", 1, 4},
      {"{\"a\" 1}", 1, 6},
      {"tru", 1, 4},
      {"\"abc", 1, 5},
      {"{\"a\":1}x", 1, 8},
      {"[1] [2]", 1, 5},
      {"01", 1, 2},
      {"\"\\ud800\"", 1, 8},
      {"{\n  \"a\": x\n}", 2, 8},
      {"/* c */ 1", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VJSONImporter importer(VString(c.text));
    VJSONValue value(true);
    EXPECT_EQ(importer.Parse(value), VE_JSON_PARSE);
    EXPECT_TRUE(value.IsUndefined());
    std::string message = importer.GetErrorMessage().ToUTF8();
    EXPECT_EQ(importer.GetErrorLine(), c.line) << message;
    EXPECT_EQ(importer.GetErrorColumn(), c.column) << message;
    EXPECT_EQ(message.rfind("line " + std::to_string(importer.GetErrorLine()) + ", column ", 0), 0u) << message;
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
  }
}

TEST(VJSON, ImporterOptions) {
  EXPECT_EQ(Parse("/* c */ [1, // two\n 2]", kJSONImport_AllowComments).GetArray()->GetCount(), 2);
  VJSONValue value(true);
  EXPECT_EQ(VJSONImporter::ParseString(VString(" \n "), value, kJSONImport_EmptyIsUndefined), VE_OK);
  EXPECT_TRUE(value.IsUndefined());
}

TEST(VJSON, NestingIsBounded) {
  std::string ok = std::string(kJSONMaxDepth, '[') + std::string(kJSONMaxDepth, ']');
  std::string deep = "[" + ok + "]";
  EXPECT_EQ(Write(Parse(ok)), ok);
  VJSONValue value;
  EXPECT_EQ(VJSONImporter::ParseString(VString(deep.c_str()), value), VE_JSON_TOO_DEEP);
  EXPECT_TRUE(value.IsUndefined());
  // Built by hand, the same depth is refused by the writer and the cloner.
  VJSONValue nested = Parse(ok);
  auto outer = NewArray();
  outer->Push(nested);
  VString text;
  VJSONWriter writer;
  EXPECT_EQ(writer.StringifyArray(outer.Get(), text), VE_JSON_TOO_DEEP);
  VJSONCloner cloner;
  EXPECT_EQ(cloner.CloneArray(outer.Get(), value), VE_JSON_TOO_DEEP);
}

TEST(VJSON, ValuesJSONCannotHold) {
  auto object = NewObject();
  object->SetProperty(VString("gone"), VJSONValue());
  object->SetProperty(VString("nan"), VJSONValue(std::numeric_limits<Real>::quiet_NaN()));
  auto array = NewArray();
  array->SetNth(2, VJSONValue(true));  // elements 0 and 1 stay undefined
  object->SetProperty(VString("list"), VJSONValue(array.Get()));
  EXPECT_EQ(Write(VJSONValue(object.Get())), "{\"nan\":null,\"list\":[null,null,true]}");
  EXPECT_EQ(Write(VJSONValue()), "");
  // Lone surrogates are escaped, so the text stays valid UTF-8.
  const UniChar lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(Write(VJSONValue(VString(lone))), "\"a\\ud800b\"");
  // A string alone is written bare for display unless quoting is asked for.
  EXPECT_EQ(Write(VJSONValue("x\"y"), kJSONWrite_Plain), "x\"y");
  EXPECT_EQ(Write(VJSONValue("x\"y")), "\"x\\\"y\"");
}

TEST(VJSON, ObjectProperties) {
  auto object = NewObject();
  object->SetProperty(VString("a"), VJSONValue(1));
  object->SetProperty(VString("b"), VJSONValue(2));
  object->SetProperty(VString("c"), VJSONValue(3));
  object->SetProperty(VString("a"), VJSONValue("one"));  // replaced in place
  EXPECT_TRUE(object->RemoveProperty(VString("b")));
  EXPECT_FALSE(object->RemoveProperty(VString("b")));
  EXPECT_EQ(object->GetPropertyCount(), 2);
  EXPECT_EQ(object->GetNthName(1).ToUTF8(), "c");
  EXPECT_EQ(object->GetProperty(VString("c")).GetNumber(), 3);  // found after the removal
  EXPECT_TRUE(object->GetProperty(VString("b")).IsUndefined());
  EXPECT_TRUE(object->GetNthValue(5).IsUndefined());
  EXPECT_EQ(Write(VJSONValue(object.Get())), "{\"a\":\"one\",\"c\":3}");
  // Found where the object holds it, by a name that is no VString; replaced there, or not at all
  // for a name it does not have.
  EXPECT_EQ(object->FindProperty(u"c"), &object->GetNthValue(1));
  EXPECT_EQ(object->FindProperty(u"b"), nullptr);
  EXPECT_EQ(object->FindProperty(u""), nullptr);
  EXPECT_TRUE(object->ReplaceProperty(u"c", VJSONValue(4)));
  EXPECT_FALSE(object->ReplaceProperty(u"d", VJSONValue(5)));
  EXPECT_EQ(Write(VJSONValue(object.Get())), "{\"a\":\"one\",\"c\":4}");
  object->SetProperty(VString(""), VJSONValue(6));
  EXPECT_EQ(object->FindProperty(u"")->GetNumber(), 6);

  auto array = NewArray();
  array->Push(VJSONValue(1));
  array->Push(VJSONValue(3));
  EXPECT_TRUE(array->InsertNth(1, VJSONValue(2)));
  EXPECT_FALSE(array->InsertNth(4, VJSONValue(9)));
  EXPECT_FALSE(array->SetNth(-1, VJSONValue(9)));
  EXPECT_TRUE(array->RemoveNth(0));
  EXPECT_EQ(Write(VJSONValue(array.Get())), "[2,3]");

  VTime time;
  time.FromUTCTime(2010, 5, 3, 7, 8, 9);
  VJSONValue date(time);
  EXPECT_EQ(Write(date), "\"2010-05-03T07:08:09.000Z\"");
  VTime back;
  ASSERT_TRUE(date.GetTime(back));
  EXPECT_EQ(back, time);
}

// Small and large objects alike: every name found after sets, removals and appends, names told
// apart by case, and the order of first setting kept.
TEST(VJSON, ManyPropertiesFoundByName) {
  for (int total : {4, 8, 9, 40, 700}) {
    SCOPED_TRACE(total);
    auto object = NewObject();
    auto name = [](int i) { return VString(("k" + std::to_string(i)).c_str()); };
    for (int i = 0; i < total; ++i) object->SetProperty(name(i), VJSONValue(i));
    object->SetProperty(VString("K1"), VJSONValue("upper"));
    for (int i = 0; i < total; i += 2) object->SetProperty(name(i), VJSONValue(i * 10));  // in place
    // Removed: the first, one in the middle and the last.
    for (int i : {0, total / 2, total - 1}) EXPECT_TRUE(object->RemoveProperty(name(i)));
    object->SetProperty(name(0), VJSONValue(-1));  // set again, now the last
    ASSERT_EQ(object->GetPropertyCount(), total - 1);
    EXPECT_EQ(object->GetNthName(object->GetPropertyCount() - 1).ToUTF8(), "k0");
    EXPECT_EQ(object->FindProperty(u"K1")->GetString().ToUTF8(), "upper");
    EXPECT_EQ(object->FindProperty(u"k1")->GetNumber(), 1);
    EXPECT_EQ(object->FindProperty(u"k"), nullptr);
    int previous = -1;
    for (int i = 1; i < total; ++i) {
      const VString n = name(i);
      const VJSONValue* value = object->FindProperty(n.View());
      if (i == total / 2 || i == total - 1) {
        EXPECT_EQ(value, nullptr) << i;
        continue;
      }
      ASSERT_NE(value, nullptr) << i;
      EXPECT_EQ(value->GetNumber(), i % 2 == 0 ? i * 10 : i);
      // The order of first setting, the removed ones left out.
      int position = -1;
      for (int p = 0; p < object->GetPropertyCount(); ++p)
        if (object->GetNthName(p) == n) position = p;
      EXPECT_GT(position, previous) << i;
      previous = position;
    }
    // Changed where it stands: the object sees the change, its order unchanged.
    VJSONValue* held = object->FindPropertyToChange(u"k1");
    ASSERT_NE(held, nullptr);
    held->SetString(VString("changed"));
    EXPECT_EQ(object->GetProperty(VString("k1")).GetString().ToUTF8(), "changed");
    EXPECT_EQ(object->GetNthName(0).ToUTF8(), "k1");
    EXPECT_EQ(object->FindPropertyToChange(u"k0x"), nullptr);
    object->RemoveAllProperties();
    EXPECT_EQ(object->FindProperty(u"k1"), nullptr);
    object->SetProperty(name(5), VJSONValue(5));
    EXPECT_EQ(object->FindProperty(u"k5")->GetNumber(), 5);
  }
}

TEST(VJSON, ObjectsThatHoldThemselvesAreRefused) {
  auto object = NewObject();
  auto array = NewArray();
  array->Push(VJSONValue(object.Get()));
  object->SetProperty(VString("self"), VJSONValue(array.Get()));
  VString text("old");
  VJSONWriter writer;
  EXPECT_EQ(writer.StringifyObject(object.Get(), text), VE_JSON_CYCLE);
  EXPECT_TRUE(text.IsEmpty());
  VJSONValue copy(true);
  VJSONCloner cloner;
  EXPECT_EQ(cloner.CloneObject(object.Get(), copy), VE_JSON_CYCLE);
  EXPECT_TRUE(copy.IsUndefined());
  array->Clear();  // break the cycle so both can go

  // The same object twice, side by side, is no cycle.
  auto shared = NewObject();
  auto pair = NewArray();
  pair->Push(VJSONValue(shared.Get()));
  pair->Push(VJSONValue(shared.Get()));
  EXPECT_EQ(Write(VJSONValue(pair.Get())), "[{},{}]");
}

TEST(VJSON, ClonesShareNothing) {
  VJSONValue source = Parse("{\"a\":{\"b\":[1,{\"c\":2}]}}");
  VJSONValue copy;
  VJSONCloner cloner;
  ASSERT_EQ(cloner.CloneValue(source, copy), VE_OK);
  EXPECT_NE(copy.GetObject(), source.GetObject());
  VJSONArray* inner = copy.GetObject()->GetProperty(VString("a")).GetObject()->GetProperty(VString("b")).GetArray();
  inner->GetNth(1).GetObject()->SetProperty(VString("c"), VJSONValue(99));
  inner->Push(VJSONValue(3));
  EXPECT_EQ(Write(source), "{\"a\":{\"b\":[1,{\"c\":2}]}}");
  EXPECT_EQ(Write(copy), "{\"a\":{\"b\":[1,{\"c\":99},3]}}");
}

namespace {

// An object that stands for another value, as the language's pointer objects do.
class StandIn final : public VJSONObject {
 public:
  explicit StandIn(Real value) : fValue(value) {}
  bool DoStringify(VString& outText, VJSONWriter& writer, VError& outError) const override {
    outError = writer.StringifyValue(VJSONValue(fValue), outText);
    return true;
  }
  VError Clone(VJSONValue& outValue, VJSONCloner&) const override {
    outValue.SetNumber(fValue);
    return VE_OK;
  }

 private:
  Real fValue;
};

}  // namespace

TEST(VJSON, SubclassesWriteAndCloneThemselves) {
  auto object = NewObject();
  VRefPtr<VJSONObject> standIn = VRefPtr<VJSONObject>::Adopt(new StandIn(5));
  object->SetProperty(VString("p"), VJSONValue(standIn.Get()));
  EXPECT_EQ(Write(VJSONValue(object.Get())), "{\"p\":5}");
  VJSONValue copy;
  VJSONCloner cloner;
  ASSERT_EQ(cloner.CloneObject(object.Get(), copy), VE_OK);
  EXPECT_TRUE(copy.GetObject()->GetProperty(VString("p")).IsNumber());
}

TEST(VJSON, NumbersHeldToTheIntegerRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double number; sLONG asLong; sWORD asWord; };
  const Case cases[] = {
      {12.9, 12, 12},           {-12.9, -12, -12},
      {1e12, 2147483647, 32767}, {-1e12, -2147483647 - 1, -32768},
      {40000, 40000, 32767},     {inf, 2147483647, 32767},
      {-inf, -2147483647 - 1, -32768}, {std::nan(""), 0, 0},
  };
  for (const Case& c : cases) {
    VJSONValue v(c.number);
    EXPECT_EQ(v.GetLongInRange(), c.asLong) << c.number;
    EXPECT_EQ(v.GetWordInRange(), c.asWord) << c.number;
  }
  EXPECT_EQ(VJSONValue(VString("7")).GetLongInRange(), 0);
}
