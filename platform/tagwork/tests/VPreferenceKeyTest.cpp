#include "platform/tagwork/VPreferenceKey.h"

#include <gtest/gtest.h>

#include "platform/fundus/VLong.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

const VPreferenceKey kPrefKeyTestLong("range", "com.qzdeskrun/compiler/options", sLONG(7));
const VPreferenceKey kPrefKeyTestBool("flag", "com.qzdeskrun/compiler/options", true);
const VPreferenceKey kPrefKeyTestString("suffix", "com.qzdeskrun/compiler/method_suffix", "Arrays");

VRefPtr<VPreferences> PrefKeyTestChild(VPreferences* parent) {
  return VRefPtr<VPreferences>::Adopt(new VPreferences(nullptr, parent));
}

}  // namespace

TEST(VPreferenceKeyTest, ReadsAnswerTheDefaultUntilTheAttributeExists) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  bool found = true;
  EXPECT_EQ(PrefKeyGetLong(kPrefKeyTestLong, bag.Get(), &found), 7);
  EXPECT_FALSE(found);
  EXPECT_EQ(PrefKeyGetLong(kPrefKeyTestLong, nullptr, &found), 7);
  EXPECT_TRUE(bag->IsEmpty());  // reads make no element

  SetLongAtPath(kPrefKeyTestLong, bag.Get(), 3);
  EXPECT_EQ(PrefKeyGetLong(kPrefKeyTestLong, bag.Get(), &found), 3);
  EXPECT_TRUE(found);
  ASSERT_TRUE(bag->GetElementByPath(VString("com.qzdeskrun/compiler/options")));

  VString s("junk");
  EXPECT_FALSE(PrefKeyGetString(kPrefKeyTestString, bag.Get(), s));
  EXPECT_EQ(s.ToUTF8(), "Arrays");
  SetBagValueAtPath(kPrefKeyTestString, bag.Get(), VString("Tabs"));
  std::unique_ptr<VString> copy(PrefKeyGetStringCopy(kPrefKeyTestString, bag.Get(), &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(copy->ToUTF8(), "Tabs");

  SetBooleanAtPath(kPrefKeyTestBool, nullptr, false);  // nothing for a null bag
  EXPECT_TRUE(PrefKeyGetBoolean(kPrefKeyTestBool, bag.Get(), &found));
  EXPECT_FALSE(found);
}

TEST(VPreferenceKeyTest, TypedPreferencesFallBackToTheParent) {
  auto parent = VRefPtr<VPreferences>::Adopt(new VPreferences);
  auto child = PrefKeyTestChild(parent.Get());
  EXPECT_EQ(child->GetLongPref(kPrefKeyTestLong), 7);  // neither holds it: the default
  parent->SetLongPref(kPrefKeyTestLong, 12);
  EXPECT_EQ(child->GetLongPref(kPrefKeyTestLong), 12);  // only in the parent
  child->SetLongPref(kPrefKeyTestLong, 5);
  EXPECT_EQ(child->GetLongPref(kPrefKeyTestLong), 5);
  EXPECT_EQ(parent->GetLongPref(kPrefKeyTestLong), 12);
  parent->SetStringPref(kPrefKeyTestString, VString("P"));
  EXPECT_EQ(child->GetStringPrefValue(kPrefKeyTestString).ToUTF8(), "P");
}

TEST(VPreferenceKeyTest, OnlyIfDifferentKeepsTheOwnValueAndTheChangedFlag) {
  auto parent = VRefPtr<VPreferences>::Adopt(new VPreferences);
  parent->SetLongPref(kPrefKeyTestLong, 12);
  auto child = PrefKeyTestChild(parent.Get());
  child->SetLongPref(kPrefKeyTestLong, 5);
  child->SetChanged(false);
  child->SetLongPref(kPrefKeyTestLong, 12, true);
  EXPECT_EQ(child->GetLongPref(kPrefKeyTestLong), 5);
  EXPECT_FALSE(child->IsChanged());
  child->SetLongPref(kPrefKeyTestLong, 13, true);
  EXPECT_EQ(child->GetLongPref(kPrefKeyTestLong), 13);
  EXPECT_TRUE(child->IsChanged());

  child->SetChanged(false);
  child->SetBooleanPref(kPrefKeyTestBool, true, true);  // the parent answers the default: same
  EXPECT_FALSE(child->IsChanged());

  // A string equal to the parent's is not stored, but marks the preferences changed.
  parent->SetStringPref(kPrefKeyTestString, VString("Same"));
  child->SetStringPref(kPrefKeyTestString, VString("Same"), true);
  EXPECT_TRUE(child->IsChanged());
  VString own;
  EXPECT_FALSE(PrefKeyGetString(kPrefKeyTestString, child->GetSettings(), own));
  child->SetStringPref(kPrefKeyTestString, VString("Other"), true);
  EXPECT_TRUE(PrefKeyGetString(kPrefKeyTestString, child->GetSettings(), own));
  EXPECT_EQ(own.ToUTF8(), "Other");
}
