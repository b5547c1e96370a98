// The form editor's preferences and its objects template.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "design/formeditor/FormEditorPreferences.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

VRefPtr<VPreferences> NewStore(VPreferences* parent = nullptr) {
  auto settings = VRefPtr<VValueBag>::Adopt(new VValueBag);
  return VRefPtr<VPreferences>::Adopt(new VPreferences(settings.Get(), parent));
}

}  // namespace

TEST(FormEditorPreferences, MissingKeysGiveTheDefaultsAndADisplayItemOutOfRangeCountsAsOne) {
  ForgetFormEditorSettings();
  VRefPtr<VPreferences> store = NewStore();
  ReadDesignerPreferences(store.Get());
  const FormEditorDesignerSettings& s = GetFormEditorDesignerSettings();
  EXPECT_FALSE(s.autoAlignment);
  EXPECT_EQ(s.keyboardStep, 20);
  EXPECT_TRUE(s.showRulers && s.showPaper && s.showLimits && s.showPage0 && s.showInheritedForm && s.showMarkers);
  EXPECT_EQ(s.defaultShield, 1);
  EXPECT_EQ(s.markerColor, VColor(0, 0, 0, 255));
  const std::string display = std::string(kFormEditorPreferencePrefix) + "/display";
  for (const auto& [stored, used] : {std::pair<sLONG, sLONG>{5000, 1}, {-3, 1}, {0, 0}, {1023, 1023}}) {
    store->SetLongPref(display.c_str(), "default_shield", stored);
    ReadDesignerPreferences(store.Get());
    EXPECT_EQ(GetFormEditorDesignerSettings().defaultShield, used) << stored;
  }
  const std::string move = std::string(kFormEditorPreferencePrefix) + "/move";
  for (const auto& [stored, used] : {std::pair<sLONG, sLONG>{0, 20}, {-5, 20}, {70000, 20}, {1, 1}, {1000, 1000}}) {
    store->SetLongPref(move.c_str(), "step_using_keyboard", stored);
    ReadDesignerPreferences(store.Get());
    EXPECT_EQ(GetFormEditorDesignerSettings().keyboardStep, used) << stored;
  }
  store = NewStore();
  // A parent's value applies where the store has none.
  VRefPtr<VPreferences> parent = NewStore();
  parent->SetLongPref((std::string(kFormEditorPreferencePrefix) + "/move").c_str(), "step_using_keyboard", 5);
  parent->SetLongPref((std::string(kFormEditorPreferencePrefix) + "/marker/color").c_str(), "red", 200);
  store->SetParent(parent.Get());
  store->SetBooleanPref(display.c_str(), "rulers", false);
  ReadDesignerPreferences(store.Get());
  EXPECT_EQ(GetFormEditorDesignerSettings().keyboardStep, 5);
  EXPECT_FALSE(GetFormEditorDesignerSettings().showRulers);
  EXPECT_EQ(GetFormEditorDesignerSettings().markerColor, VColor(200, 0, 0, 255));
  store->SetParent(nullptr);
  ForgetFormEditorSettings();
}

TEST(FormEditorPreferences, TheObjectsTemplateIsStoredAsBase64AndADamagedOneFallsBackToTheBuiltIn) {
  std::vector<uBYTE> block;
  EXPECT_EQ(ReadObjectsTemplate(nullptr), -50);
  EXPECT_EQ(WriteObjectsTemplate(nullptr), -50);
  VRefPtr<VPreferences> store = NewStore();
  // Nothing stored and no built-in resource here.
  EXPECT_EQ(ReadObjectsTemplate(&block, store.Get()), -2);
  const std::vector<uBYTE> written = {0, 1, 2, 0xFF, 'F', 'O'};
  ASSERT_EQ(WriteObjectsTemplate(&written, store.Get()), 0);
  EXPECT_TRUE(store->IsChanged());
  ASSERT_EQ(ReadObjectsTemplate(&block, store.Get()), 0);
  EXPECT_EQ(block, written);
  // Kept by a parent only, it is not the store's own: the built-in one is asked for.
  VRefPtr<VPreferences> child = NewStore(store.Get());
  EXPECT_EQ(ReadObjectsTemplate(&block, child.Get()), -2);
  // Not Base64: said on standard error, and the built-in template is looked for.
  store->SetStringPref("internal_prefs_qz/layout_editor", "objects_template", VString("not*base64!"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadObjectsTemplate(&block, store.Get()), -2);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("objects template is not Base64"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}
