// Entry areas as the user types into them: keys, the mouse, the clipboard between two areas,
// undo, and styled text kept as span text.
#include <cmath>
#include <string>

#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "platform/fenestra/VFontPanel.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/tagwork/VRTFText.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;
using namespace formtests;

namespace {

const char* kTextEntryStructure = R"(<base name="Texts" uuid="5A1E0C0DE0000000000000000000F0F1">
  <table name="Person"><field name="title" type="10" limiting_length="5"/></table>
</base>)";

// After a key, the styled area's method makes its selection bold, or runs the statement of vScript.
const char* kStyledMethod =
    "If (Form event code=28)\rIf (vScript#\"\")\rExecute formula(vScript)\rElse\r"
    "Set styled text attributes(*;\"vStyled\";-1000;-1001;1;1)\rvOK:=OK\rEnd if\rEnd if";

const char* kTextEntryForm = R"({
  "name": "Texts", "width": 320, "height": 200,
  "pages": [{"objects": [
    {"class": "variable", "name": "vFirst", "rect": [10, 10, 30, 300], "variable": "vFirst", "type": "text"},
    {"class": "variable", "name": "vSecond", "rect": [40, 10, 60, 300], "variable": "vSecond", "type": "text"},
    {"class": "variable", "name": "vStyled", "rect": [70, 10, 130, 300], "variable": "vStyled", "type": "text",
     "multiStyle": true, "events": [28]},
    {"class": "field", "name": "fTitle", "rect": [140, 10, 160, 300], "field": "title"},
    {"class": "variable", "name": "vShown", "rect": [170, 10, 190, 110], "variable": "vShown", "type": "text",
     "enterable": false},
    {"class": "variable", "name": "vRich", "rect": [200, 10, 240, 300], "variable": "vRich", "type": "text",
     "multiStyle": "rtf"}
  ]}]
})";

class TextEntry : public FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kTextEntryStructure, {{"tables/Person/forms/Texts.json", kTextEntryForm},
                               {"tables/Person/forms/Texts.vStyled.txt", kStyledMethod}});
    ASSERT_TRUE(Load("Texts", true));
    RecordEvents();
    VScrap::GetPublicScrap()->Clear();
    db->SetText("vScript", "");
  }
  VFormObject_TextEdit* Entry(const char* name) { return Object<VFormObject_TextEdit>(name); }
  static void Type(VFormObject_TextEdit* entry, const std::string& text) {
    for (char c : text) {
      VFormKeyEvent key;
      key.character = UniChar(c);
      ASSERT_TRUE(entry->HandleKeyDown(key));
    }
  }
  static void Key(VFormObject_TextEdit* entry, sLONG code, bool shift = false) {
    VFormKeyEvent key;
    key.keyCode = code;
    key.shiftKey = shift;
    entry->HandleKeyDown(key);
  }
  static std::string Text(VFormObject_TextEdit* entry) {
    VString text;
    entry->GetText(text, false);
    return text.ToUTF8();
  }
  static std::string Sel(VFormObject_TextEdit* entry) {
    sLONG s = 0, e = 0;
    entry->GetSelection(&s, &e);
    return std::to_string(s) + "-" + std::to_string(e);
  }
  // A press (and release) on a character of the text, as the window gives it.
  static void ClickAt(VFormObject_TextEdit* entry, sLONG offset, sLONG clicks) {
    VStyledTextEditView* view = entry->GetTextView();
    ASSERT_NE(view, nullptr);
    GReal lineHeight = 0;
    const VPoint at = view->GetPosFromCharOffset(offset, &lineHeight);
    VFormMouseEvent mouse;
    mouse.where.h = sWORD(view->GetBounds().GetX() + at.GetX() + 2);
    mouse.where.v = sWORD(view->GetBounds().GetY() + at.GetY() + lineHeight / 2);
    mouse.clickCount = clicks;
    entry->MouseDownWithDrag(mouse, false);
    entry->MouseUp(mouse);
  }
};

TEST_F(TextEntry, WordsAreSelectedByDoubleClickReplacedByTypingAndUndone) {
  auto* entry = Entry("vFirst");
  ASSERT_TRUE(entry->GiveFocus(2));
  Type(entry, "Hello world");
  EXPECT_EQ(Text(entry), "Hello world");
  events.clear();
  ClickAt(entry, 8, 2);
  EXPECT_EQ(Sel(entry), "6-11") << "a double click selects the word";
  EXPECT_EQ(events, (std::vector<std::string>{"vFirst:13", "vFirst:31"}));
  Type(entry, "there");
  EXPECT_EQ(Text(entry), "Hello there");
  EXPECT_TRUE(entry->IsModified(true, 0));

  // Shift extends from where the selection began; without it the caret jumps.
  struct Step {
    sLONG key;
    bool shift;
    const char* selection;
  } steps[] = {
      {kKeyLeft, true, "10-11"}, {kKeyLeft, true, "9-11"}, {kKeyHome, true, "0-11"}, {kKeyEnd, true, "11-11"},
      {kKeyHome, false, "0-0"},  {kKeyRight, true, "0-1"}, {kKeyEnd, true, "0-11"},  {kKeyRight, false, "11-11"},
  };
  for (const Step& s : steps) {
    Key(entry, s.key, s.shift);
    EXPECT_EQ(Sel(entry), s.selection) << s.key << (s.shift ? " with shift" : "");
  }
  // The edit menu follows: something to undo, nothing to redo, a caret to neither cut nor copy.
  uint8_t states[41] = {};
  bool defaults = true;
  entry->GetEditCommandStates(states, &defaults);
  EXPECT_FALSE(defaults);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{1, 0, 0, 0, 0, 1, 1}));
  // One undo takes the replacement back, the next the typing.
  EXPECT_TRUE(entry->Undo());
  EXPECT_EQ(Text(entry), "Hello world");
  EXPECT_TRUE(entry->Undo());
  EXPECT_EQ(Text(entry), "");
  EXPECT_TRUE(entry->Redo());
  EXPECT_EQ(Text(entry), "Hello world");
  ASSERT_TRUE(entry->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vFirst"), "Hello world");
}

TEST_F(TextEntry, AClickPlacesTheCaretAndATripleClickTakesTheLine) {
  auto* entry = Entry("vStyled");
  db->SetText("vStyled", "first line\rsecond line");
  ASSERT_TRUE(entry->GiveFocus(1));
  ClickAt(entry, 14, 1);
  EXPECT_EQ(Sel(entry), "14-14");
  ClickAt(entry, 14, 3);
  EXPECT_EQ(Sel(entry), "11-22");
  // Return stays in a text of many lines.
  Key(entry, kKeyEnd);
  std::set<sLONG> keys;
  entry->GetFocusMoveKeys(keys);
  EXPECT_EQ(keys.count(kKeyReturn), 0u);
  Entry("vFirst")->GetFocusMoveKeys(keys);
  EXPECT_EQ(keys.count(kKeyReturn), 1u);
}

TEST_F(TextEntry, TextCopiedInOneAreaIsPastedInAnother) {
  auto* first = Entry("vFirst");
  auto* second = Entry("vSecond");
  db->SetText("vFirst", "copy this word");
  db->SetText("vSecond", "into: ");
  ASSERT_TRUE(first->GiveFocus(2));
  first->SetSelection(5, 9);
  ASSERT_TRUE(first->DoEditCommand(0x434F5059 /* COPY */));
  VString onClipboard;
  ASSERT_TRUE(VScrap::GetPublicScrap()->GetText(onClipboard));
  EXPECT_EQ(onClipboard.ToUTF8(), "this");
  ASSERT_TRUE(first->TakeFocusAway(true, false));
  ASSERT_TRUE(second->GiveFocus(2));
  second->SetSelection(6, 6);
  events.clear();
  ASSERT_TRUE(second->DoEditCommand(0x50415354 /* PAST */));
  EXPECT_EQ(Text(second), "into: this");
  EXPECT_EQ(events, (std::vector<std::string>{"vSecond:45"}));
  ASSERT_TRUE(second->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vSecond"), "into: this");
  EXPECT_EQ(db->Text("vFirst"), "copy this word") << "a copy leaves the source";
}

TEST_F(TextEntry, ASelectionDraggedOntoAnotherAreaMovesThereOrWithControlIsCopied) {
  auto* first = Entry("vFirst");
  auto* second = Entry("vSecond");
  // The point of a character of an area, in the window.
  auto pointAt = [](VFormObject_TextEdit* entry, sLONG offset) {
    VStyledTextEditView* view = entry->GetTextView();
    GReal lineHeight = 0;
    const VPoint at = view->GetPosFromCharOffset(offset, &lineHeight);
    return VFormPoint{sWORD(view->GetBounds().GetY() + at.GetY() + lineHeight / 2),
                      sWORD(view->GetBounds().GetX() + at.GetX() + 1)};
  };
  struct Case {
    bool control;
    const char* source;  // stored once the drop took the focus
    const char* target;
  } cases[] = {
      {false, "drag  word", "into: this"},
      {true, "drag this word", "into: this"},
  };
  for (const Case& c : cases) {
    db->SetText("vFirst", "drag this word");
    db->SetText("vSecond", "into: ");
    ASSERT_TRUE(second->GiveFocus(2));  // made once so that its view lays the text out
    ASSERT_TRUE(second->TakeFocusAway(true, false));
    ASSERT_TRUE(first->GiveFocus(2));
    first->SetSelection(5, 9);
    VFormMouseEvent press;
    press.where = pointAt(first, 6);
    press.controlKey = c.control;
    first->MouseDownWithDrag(press, false);
    // Over the second area's end, and released there.
    VRect bounds;
    second->GetWindowBounds(bounds);
    VFormMouseEvent release = press;
    release.where = VFormPoint{sWORD(bounds.GetCenter().GetY()), sWORD(bounds.GetRight() - 5)};
    first->TrackMouse(release.where);
    first->MouseUp(release);
    EXPECT_TRUE(second->IsEditing()) << "the area dropped on takes the focus";
    EXPECT_EQ(Text(second), c.target);
    EXPECT_EQ(Sel(second), "6-10") << "the dropped text selected";
    EXPECT_EQ(db->Text("vFirst"), c.source);
    ASSERT_TRUE(second->TakeFocusAway(true, false));
    EXPECT_EQ(db->Text("vSecond"), c.target);
  }
}

TEST_F(TextEntry, OnlyATextShownTurnsAndItsMeasuresTurnWithIt) {
  auto* shown = Entry("vShown");
  auto* typed = Entry("vFirst");
  ASSERT_NE(shown, nullptr);
  typed->SetRotation(90);
  EXPECT_EQ(typed->GetRotation(), 0) << "an area typed into does not turn";
  db->SetText("vShown", "Turned words");
  GReal width = 0, height = 0;
  ASSERT_TRUE(shown->GetBestSize(nullptr, &width, &height, 0));
  EXPECT_GT(width, height);
  for (sLONG angle : {45, -90, 360}) {
    shown->SetRotation(angle);
    EXPECT_EQ(shown->GetRotation(), 0) << angle;
  }
  shown->SetRotation(90);
  EXPECT_EQ(shown->GetRotation(), 90);
  GReal turnedWidth = 0, turnedHeight = 0;
  ASSERT_TRUE(shown->GetBestSize(nullptr, &turnedWidth, &turnedHeight, 0));
  EXPECT_EQ(turnedWidth, height);
  EXPECT_EQ(turnedHeight, width);
  shown->SetRotation(0);
  // An empty text takes no width and a line's height; no text is wider than 32000.
  db->SetText("vShown", "");
  ASSERT_TRUE(shown->GetBestSize(nullptr, &width, &height, 0));
  EXPECT_EQ(width, 0);
  EXPECT_GT(height, 0);
  db->SetText("vShown", std::string(6000, 'W'));
  ASSERT_TRUE(shown->GetBestSize(nullptr, &width, &height, 0));
  EXPECT_EQ(width, 32000);
  // Printed, the text wraps in the object's width: whole lines, as many as asked at most.
  db->SetText("vShown", "one two three four five six seven eight nine ten");
  VRefPtr<VGraphicContext> context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
  GReal lineHeight = 0, all = 0, two = 0;
  ASSERT_TRUE(shown->MeasureTextForPrinting(context.Get(), &width, &all, false, 0, &lineHeight));
  EXPECT_GT(lineHeight, 0);
  EXPECT_LE(width, 100);
  EXPECT_GE(all, 3 * lineHeight) << "ten words in 100 pixels take several lines";
  ASSERT_TRUE(shown->MeasureTextForPrinting(context.Get(), &width, &two, true, 2, &lineHeight));
  EXPECT_EQ(two, std::ceil(2 * lineHeight) + 2 * VStyledTextEditView::kMargin);
}

TEST_F(TextEntry, AnAlphaFieldTakesNoMoreThanItsLengthAndNeverHalfACharacter) {
  auto* title = Entry("fTitle");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->GiveFocus(2));
  EXPECT_EQ(title->GetTextLimit(), 5);
  Type(title, "abcdefg");
  EXPECT_EQ(Text(title), "abcde");
  title->SetSelection(0, -1);
  VScrap::GetPublicScrap()->PutText(VString("abcde\xCC\x81"));
  ASSERT_TRUE(title->Paste());
  EXPECT_EQ(Text(title), "abcd") << "the accent stays with its letter: both are left out";
}

TEST_F(TextEntry, StyledTextShowsItsStylesKeepsItsTagsAndShowsDamagedTagsAsText) {
  auto* styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vStyled"));
  ASSERT_NE(styled, nullptr);
  EXPECT_EQ(dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vFirst")), nullptr);
  // Styles set by the commands on the variable, read back as span text.
  ASSERT_EQ(db->Run("vStyled:=\"Hello world\"\r"
                    "Set styled text attributes(vStyled;1;6;1;1)\r"
                    "Set styled text attributes(vStyled;7;12;2;1;7;\"#0000FF\")\r"
                    "Set styled text attributes(vStyled;7;9;6;18)"),
            0);
  const std::string tagged = db->Text("vStyled");
  EXPECT_NE(tagged.find("font-weight:bold"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("font-style:italic"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("color:#0000FF"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("font-size:18pt"), std::string::npos) << tagged;
  // Edited, the object reads the same text back byte for byte, and stores it unchanged.
  ASSERT_TRUE(styled->GiveFocus(2));
  VString back;
  ASSERT_TRUE(styled->GetStyledText(back, false));
  EXPECT_EQ(back.ToUTF8(), tagged);
  EXPECT_FALSE(styled->IsModified(true, 0));
  const std::vector<VTextStyle>& runs = styled->GetTextView()->GetStyles();
  EXPECT_FALSE(runs.empty());
  // Typing inside the bold word keeps it bold.
  styled->SetSelection(2, 2);
  Type(styled, "X");
  ASSERT_TRUE(styled->GetStyledText(back, false));
  EXPECT_NE(back.ToUTF8().find(">HeXllo<"), std::string::npos) << back.ToUTF8();
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vStyled"), back.ToUTF8());

  // A tag that does not close: the text shows with its tags, nothing dropped.
  const std::string damaged = "<span style=\"font-weight:bold\">broken";
  db->SetText("vStyled", damaged);
  ASSERT_TRUE(styled->GiveFocus(2));
  EXPECT_EQ(styled->GetTextView()->GetText().ToUTF8(), damaged);
  EXPECT_TRUE(styled->GetTextView()->GetStyles().empty());
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vStyled"), damaged) << "left unchanged, it is stored unchanged";
}

TEST_F(TextEntry, AnAreaThatKeepsRTFReadsEitherFormAndStoresRTF) {
  auto* rich = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vRich"));
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->GetTextFormat(), 1);
  struct Case {
    const char* stored;
  } cases[] = {
      {"<span style=\"font-weight:bold\">Bold</span> text"},
      {"{\\rtf1\\ansi{\\fonttbl}{\\b Bold} text}"},
  };
  for (const Case& c : cases) {
    db->SetText("vRich", c.stored);
    ASSERT_TRUE(rich->GiveFocus(2));
    EXPECT_EQ(rich->GetTextView()->GetText().ToUTF8(), "Bold text") << c.stored;
    rich->SetSelection(9, 9);
    Type(rich, "!");
    ASSERT_TRUE(rich->TakeFocusAway(true, false));
    const std::string stored = db->Text("vRich");
    EXPECT_EQ(stored.rfind("{\\rtf1", 0), 0u) << stored;
    VString span;
    ASSERT_TRUE(ConvertRTFToSpanText(VString(stored.c_str()), span));
    EXPECT_EQ(span.ToUTF8(), "<span style=\"font-weight:bold\">Bold</span> text!");
  }
  // Damaged RTF shows as it is, nothing lost.
  db->SetText("vRich", "{\\rtf1 {\\b cut");
  ASSERT_TRUE(rich->GiveFocus(2));
  EXPECT_EQ(rich->GetTextView()->GetText().ToUTF8(), "{\\rtf1 {\\b cut");
  ASSERT_TRUE(rich->TakeFocusAway(true, false));
}

TEST_F(TextEntry, StyledTextCopiedKeepsItsStylesWhereStylesAreTaken) {
  auto* styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vStyled"));
  db->SetText("vStyled", "<span style=\"font-style:italic\">slanted</span> text");
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(0, 7);
  ASSERT_TRUE(styled->Copy());
  styled->SetSelection(12, 12);
  ASSERT_TRUE(styled->Paste());
  VString back;
  styled->GetStyledText(back, false);
  EXPECT_EQ(back.ToUTF8(), "<span style=\"font-style:italic\">slanted</span> text<span style=\"font-style:italic\">slanted</span>");
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  // A plain area takes the plain text.
  auto* plain = Entry("vFirst");
  ASSERT_TRUE(plain->GiveFocus(2));
  ASSERT_TRUE(plain->Paste());
  EXPECT_EQ(Text(plain), "slanted");
  // A plain copy afterwards leaves no styled text of the older copy on the clipboard.
  plain->SetSelection(0, 4);
  ASSERT_TRUE(plain->Copy());
  ASSERT_TRUE(plain->TakeFocusAway(true, false));
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(0, -1);
  ASSERT_TRUE(styled->Paste());
  styled->GetStyledText(back, false);
  EXPECT_EQ(back.ToUTF8(), "slan");
}

TEST_F(TextEntry, StylesCommandsOnTheAreaBeingEditedChangeWhatTheUserSees) {
  auto* styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vStyled"));
  // The methods run for real here: the area's method sets the style after a key.
  InstallFormObjectFactory();
  db->SetText("vStyled", "plain words");
  db->SetNumber("vOK", 0);
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(5, 5);
  Key(styled, kKeyHome, true);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(Sel(styled), "0-5") << "the selection stays";
  VString back;
  styled->GetStyledText(back, false);
  EXPECT_EQ(back.ToUTF8(), "<span style=\"font-weight:bold\">plain</span> words");
  EXPECT_TRUE(styled->IsModified(true, 0));
  EXPECT_EQ(db->Text("vStyled"), "plain words") << "stored when the area is left";
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vStyled"), back.ToUTF8());
}

TEST_F(TextEntry, ExpressionsInTheTextBeingEditedShowTheirValuesOrTheirSources) {
  auto* styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vStyled"));
  db->SetText("vStyled", "Total: ");
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(7, 7);
  // The commands run in the area's method, after a key.
  InstallFormObjectFactory();
  auto run = [&](const char* statement) {
    db->SetText("vScript", statement);
    Key(styled, kKeyEnd);
  };
  // At the caret of the area being edited (the selection by default), computed at once.
  db->SetNumber("vCount", 3);
  run("Insert expression(*;\"vStyled\";\"vCount*2\")");
  EXPECT_EQ(styled->GetTextView()->GetText().ToUTF8(), "Total: 6");
  EXPECT_TRUE(styled->IsModified(true, 0));
  // Sources shown: the view shows them, the value keeps the computed text.
  run("Set text options(*;\"vStyled\";1;1)");
  run("Get text options(*;\"vStyled\";1;vShown)");
  EXPECT_EQ(db->Number("vShown"), 1);
  EXPECT_EQ(styled->GetTextView()->GetText().ToUTF8(), "Total: vCount*2");
  db->SetNumber("vCount", 5);
  run("Compute expressions(*;\"vStyled\";1;0)");
  run("Set text options(*;\"vStyled\";1;0)");
  run("Get text options(*;\"vStyled\";1;vShown)");
  EXPECT_EQ(db->Number("vShown"), 0);
  EXPECT_EQ(styled->GetTextView()->GetText().ToUTF8(), "Total: 10");
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vStyled"), "Total: <ref kind=\"0\" src=\"vCount*2\">10</ref>");
  // The user types inside the value: it is plain text from then on.
  db->SetText("vScript", "");
  RecordEvents();
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(8, 8);
  Type(styled, "0");
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vStyled"), "Total: 100");
}

TEST_F(TextEntry, TheFontPanelBesideTheWindowsStylesTheSelectionOrTheWholeArea) {
  VFontPanel* panel = VFontPanel::Get();
  VRefPtr<VFont> serif = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("DejaVu Serif"), KFS_BOLD, 16));
  auto* styled = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Entry("vStyled"));
  db->SetText("vStyled", "<span style=\"font-style:italic\">some</span> words");
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(0, 4);
  styled->ShowFontPanel();
  ASSERT_EQ(panel->GetDelegate(), styled->GetFontPanelClient());
  {
    VRefPtr<VFont> shown = VRefPtr<VFont>::Adopt(panel->RetainFont());
    EXPECT_TRUE(shown->IsItalic()) << "the panel shows the selection's font";
  }
  events.clear();
  panel->GetDelegate()->DoFontPanelFontChanged(serif.Get(), VColor(255, 0, 0));
  VString text;
  ASSERT_TRUE(styled->GetStyledText(text, false));
  EXPECT_EQ(text.ToUTF8(),
            "<span style=\"font-family:'DejaVu Serif';font-size:16pt;font-weight:bold;font-style:normal;color:#FF0000\">"
            "some</span> words");
  EXPECT_TRUE(styled->IsModified(true, 0));
  EXPECT_EQ(events, (std::vector<std::string>{"vStyled:45"}));
  std::vector<VString> recent;
  VFont::GetLastUsedFontNameList(recent);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0].ToUTF8(), "DejaVu Serif");
  // The area left, the panel is its no longer.
  ASSERT_TRUE(styled->TakeFocusAway(true, false));
  EXPECT_EQ(panel->GetDelegate(), nullptr);

  // A plain area takes the font as a whole, which is no change of its text.
  auto* plain = Entry("vFirst");
  db->SetText("vFirst", "plain");
  ASSERT_TRUE(plain->GiveFocus(2));
  plain->ShowFontPanel();
  ASSERT_EQ(panel->GetDelegate(), plain->GetFontPanelClient());
  panel->GetDelegate()->DoFontPanelFontChanged(serif.Get(), VColor(0, 0, 0));
  EXPECT_EQ(plain->GetTextView()->GetFont()->GetName().ToUTF8(), "DejaVu Serif");
  ASSERT_NE(plain->GetFontSpec(), nullptr);
  EXPECT_EQ(plain->GetFontSpec()->GetFontNameRef().ToUTF8(), "DejaVu Serif");
  EXPECT_FALSE(plain->IsModified(true, 0));
  ASSERT_TRUE(plain->TakeFocusAway(true, false));
  panel->Hide();
  panel->SetDelegate(nullptr);
  VFont::ClearLastUsedFontNameList();
}

TEST_F(TextEntry, TheContextMenuOffersWhatTheTextAllowsAndStylesTheSelection) {
  auto titles = [](const VMenu* menu) {
    std::string out;
    for (sLONG i = 0; i < menu->CountItems(); ++i) {
      const VMenuItem* item = menu->GetItem(i);
      out += item->IsSeparator() ? std::string("-") : item->GetCommandID().ToUTF8() + (item->IsEnabled() ? "" : "(off)");
      out += " ";
    }
    return out;
  };
  // Plain text: the clipboard only; read-only, nothing that changes it; a caret moves the menu.
  auto* plain = Entry("vFirst");
  db->SetText("vFirst", "words");
  ASSERT_TRUE(plain->GiveFocus(2));
  plain->SetSelection(1, 1);
  VFormPoint at{20, 30};
  VRefPtr<VMenu> menu = VRefPtr<VMenu>::Adopt(plain->GetTextContextMenu()->NewMenu(false, at));
  EXPECT_EQ(titles(menu.Get()), "6:1 6:2 6:3 ");
  EXPECT_EQ(at.h, 38);
  at = VFormPoint{20, 30};
  plain->SetSelection(0, 2);
  menu = VRefPtr<VMenu>::Adopt(plain->GetTextContextMenu()->NewMenu(true, at));
  EXPECT_EQ(titles(menu.Get()), "6:1(off) 6:2 6:3(off) ");
  EXPECT_EQ(at.h, 30);
  ASSERT_TRUE(plain->TakeFocusAway(true, false));

  // Styled text: the style of a partly bold selection is mixed, and choosing Bold takes it off.
  auto* styled = Entry("vStyled");
  db->SetText("vStyled", "<span style=\"font-weight:bold\">bo</span>ld");
  ASSERT_TRUE(styled->GiveFocus(2));
  styled->SetSelection(0, 4);
  menu = VRefPtr<VMenu>::Adopt(styled->GetTextContextMenu()->NewMenu(false, at));
  EXPECT_NE(menu->FindItemByCommandID(VString("5:12")), nullptr) << "bold, mixed";
  EXPECT_NE(menu->FindItemByCommandID(VString("5:20")), nullptr) << "italic, off";
  ASSERT_NE(menu->FindItemByCommandID(VString("4:12")), nullptr);
  EXPECT_TRUE(menu->FindItemByCommandID(VString("4:12"))->IsChecked()) << "the size of the selection";
  EXPECT_NE(menu->FindItemByCommandID(VString("7:14163461")), nullptr) << "the red of the colour menu (0xD81E05)";
  events.clear();
  ASSERT_TRUE(styled->GetTextContextMenu()->Dispatch(VString("5:12")));
  VString text;
  ASSERT_TRUE(dynamic_cast<VFormObject_TextEdit_MultiStyle*>(styled)->GetStyledText(text, false));
  EXPECT_EQ(text.ToUTF8(), "<span style=\"font-weight:normal\">bold</span>");
  EXPECT_TRUE(styled->IsModified(true, 0));
  EXPECT_EQ(events, (std::vector<std::string>{"vStyled:45"}));
  // A colour of the menu colours the selection.
  ASSERT_TRUE(styled->GetTextContextMenu()->Dispatch(VString(("7:" + std::to_string(0x0051BA)).c_str())));
  ASSERT_TRUE(dynamic_cast<VFormObject_TextEdit_MultiStyle*>(styled)->GetStyledText(text, false));
  EXPECT_NE(text.ToUTF8().find("color:#0051BA"), std::string::npos) << text.ToUTF8();

  // The fonts used last: no menu without any; chosen, a font goes to the selection and to the
  // top of the list.
  VFont::ClearLastUsedFontNameList();
  menu = VRefPtr<VMenu>::Adopt(styled->GetTextContextMenu()->NewMenu(false, at));
  EXPECT_EQ(menu->FindItemByCommandID(VString("10:0")), nullptr);
  VFont::AddLastUsedFontName(VString("DejaVu Serif"));
  VFont::AddLastUsedFontName(VString("DejaVu Sans Mono"));
  menu = VRefPtr<VMenu>::Adopt(styled->GetTextContextMenu()->NewMenu(false, at));
  ASSERT_NE(menu->FindItemByCommandID(VString("10:1")), nullptr);
  EXPECT_FALSE(menu->FindItemByCommandID(VString("10:1"))->IsChecked());
  ASSERT_TRUE(styled->GetTextContextMenu()->Dispatch(VString("10:1")));
  ASSERT_TRUE(dynamic_cast<VFormObject_TextEdit_MultiStyle*>(styled)->GetStyledText(text, false));
  EXPECT_NE(text.ToUTF8().find("font-family:'DejaVu Serif'"), std::string::npos) << text.ToUTF8();
  std::vector<VString> recent;
  VFont::GetLastUsedFontNameList(recent);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0].ToUTF8(), "DejaVu Serif");
  menu = VRefPtr<VMenu>::Adopt(styled->GetTextContextMenu()->NewMenu(false, at));
  EXPECT_TRUE(menu->FindItemByCommandID(VString("10:0"))->IsChecked()) << "the selection's font";
  VFont::ClearLastUsedFontNameList();
}

}  // namespace
