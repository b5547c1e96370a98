// The method editor preferences and the code editor areas that follow them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "design/CodeEditorArea.h"
#include "design/MethodEditorPreferences.h"
#include "design/VPreferencesAbonnement.h"
#include "platform/fundus/VTask.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

// Keeps the calls it gets, in order.
class RecordingArea : public CodeEditorArea {
 public:
  void ShowLineNumbers(bool show) override {
    calls.push_back(std::string("lines ") + (show ? "on" : "off"));
    CodeEditorArea::ShowLineNumbers(show);
  }
  void SetFont(const VString& name, sLONG size) override {
    calls.push_back("font " + name.ToUTF8() + " " + std::to_string(size));
    CodeEditorArea::SetFont(name, size);
  }
  void SetMatchingParenthesisStyle(sLONG style) override {
    calls.push_back("parenthesis " + std::to_string(style));
    CodeEditorArea::SetMatchingParenthesisStyle(style);
  }
  void SetColor(sLONG index, const VColor& color) override {
    calls.push_back("color " + std::to_string(index));
    CodeEditorArea::SetColor(index, color);
  }
  std::vector<std::string> calls;
};

VRefPtr<VPreferences> Preferences(const char* xml) {
  auto preferences = VRefPtr<VPreferences>::Adopt(new VPreferences);
  EXPECT_EQ(preferences->LoadFromXML(VString(xml)), VE_OK);
  return preferences;
}

std::string Css(const VColor& color) {
  VString text;
  color.ToCSSColor(text);
  return text.ToUTF8();
}

TEST(MethodEditorPreferences, ReadFromTheUserPreferencesWithDefaultsAndLimits) {
  MethodEditorPreferences preferences;
  auto user = Preferences(R"(<preferences><method_editor show_line_numbers="0" font_name="Courier" font_size="400"
      matching_parenthesis_style="3" protected_text="#112233" background="not a colour">
      <styles style_1="#102030 italic underline" style_50="#00FF00"/></method_editor></preferences>)");
  preferences.Reload(user.Get());
  EXPECT_FALSE(preferences.GetShowLineNumbers());
  EXPECT_EQ(preferences.GetFontName().ToUTF8(), "Courier");
  EXPECT_EQ(preferences.GetFontSize(), 255);
  EXPECT_EQ(preferences.GetMatchingParenthesisStyle(), 3);
  EXPECT_EQ(Css(preferences.GetColor(MethodEditorPreferences::kProtectedText)), "#112233");
  // A colour that does not read keeps its default.
  EXPECT_EQ(Css(preferences.GetColor(MethodEditorPreferences::kBackground)), "#FFFFFF");
  EXPECT_EQ(Css(preferences.GetColor(8)), "#000000");

  CodeEditorStyles styles;
  preferences.WriteStyles(styles);
  EXPECT_EQ(styles.GetCount(), 22u);  // 0 to 14 and 50 to 56
  for (sLONG i = 0; i < 60; ++i) EXPECT_EQ(styles.GetStyle(i) != nullptr, MethodEditorPreferences::IsStyleIndex(i)) << i;
  const CodeEditorStyles::Style* one = styles.GetStyle(1);
  EXPECT_TRUE(!one->bold && one->italic && one->underline);
  EXPECT_EQ(Css(one->color), "#102030");
  EXPECT_EQ(Css(styles.GetStyle(50)->color), "#00FF00");
  EXPECT_FALSE(styles.GetStyle(50)->underline);

  // Saved and read back, the same values.
  auto saved = VRefPtr<VPreferences>::Adopt(new VPreferences);
  preferences.Save(saved.Get());
  MethodEditorPreferences again;
  again.Reload(saved.Get());
  EXPECT_EQ(again.GetFontSize(), 255);
  EXPECT_EQ(Css(again.GetColor(MethodEditorPreferences::kProtectedText)), "#112233");
  CodeEditorStyles reread;
  again.WriteStyles(reread);
  EXPECT_TRUE(reread.GetStyle(1)->italic && reread.GetStyle(1)->underline);

  // The size stays within 5 to 255.
  for (const auto& [asked, kept] : std::vector<std::pair<sLONG, sLONG>>{{4, 5}, {-20, 5}, {256, 255}, {9, 9}}) {
    preferences.SetFontSize(asked);
    EXPECT_EQ(preferences.GetFontSize(), kept) << asked;
  }
}

TEST(MethodEditorPreferences, AnAreaTakesThePreferencesInOrderTheMatchingParenthesisColourLast) {
  MethodEditorPreferences preferences;
  preferences.Reload(Preferences(R"(<preferences><method_editor font_name="Mono" font_size="10"
      matching_parenthesis_style="2"/></preferences>)").Get());
  RecordingArea area;
  VPreferencesAbonnement subscription(&area, &preferences);
  EXPECT_EQ(area.calls, (std::vector<std::string>{"lines on", "font Mono 10", "parenthesis 2", "color 0", "color 1",
                                                  "color 2", "color 3", "color 4", "color 5", "color 7", "color 6"}));
  EXPECT_EQ(area.GetStyleReceiver().GetCount(), 22u);
  EXPECT_EQ(Css(area.GetColor(MethodEditorPreferences::kBackground)), "#FFFFFF");
}

TEST(MethodEditorPreferences, EveryChangeReachesEveryOpenArea) {
  MethodEditorPreferences preferences;
  CodeEditorArea editor, debugger, preview;
  VPreferencesAbonnement a(&editor, &preferences), b(&debugger, &preferences);
  auto c = std::make_unique<VPreferencesAbonnement>(&preview, &preferences);
  for (CodeEditorArea* area : {&editor, &debugger, &preview}) EXPECT_TRUE(area->AreLineNumbersShown());

  preferences.ToggleLineNumbers();
  for (CodeEditorArea* area : {&editor, &debugger, &preview}) EXPECT_FALSE(area->AreLineNumbersShown());
  preferences.SetFontSize(18);
  for (CodeEditorArea* area : {&editor, &debugger, &preview}) EXPECT_EQ(area->GetFontSize(), 18);
  preferences.Reload(Preferences(R"(<preferences><method_editor font_size="14" suggestion="#010203"/></preferences>)").Get());
  for (CodeEditorArea* area : {&editor, &debugger, &preview}) {
    EXPECT_EQ(area->GetFontSize(), 14);
    EXPECT_TRUE(area->AreLineNumbersShown());
    EXPECT_EQ(Css(area->GetColor(MethodEditorPreferences::kSuggestion)), "#010203");
  }
  // A closed area follows no more.
  c.reset();
  preferences.SetFontSize(30);
  EXPECT_EQ(editor.GetFontSize(), 30);
  EXPECT_EQ(preview.GetFontSize(), 14);
}

// A change made in another task reaches the area when the area's own task executes its messages,
// and not at all once the area closed.
TEST(MethodEditorPreferences, AnAreaIsChangedOnlyInItsOwnTask) {
  MethodEditorPreferences preferences;
  CodeEditorArea area, closed;
  VPreferencesAbonnement subscription(&area, &preferences);
  auto gone = std::make_unique<VPreferencesAbonnement>(&closed, &preferences);
  VTask::GetCurrent()->ExecuteMessages();
  std::thread other([&] { preferences.SetFontSize(40); });
  other.join();
  EXPECT_EQ(area.GetFontSize(), 12);
  gone.reset();
  VTask::GetCurrent()->ExecuteMessages();
  EXPECT_EQ(area.GetFontSize(), 40);
  EXPECT_EQ(closed.GetFontSize(), 12);
}

}  // namespace
