#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VSpellChecker.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

std::string Text(const VTextEditModel& m) { return m.GetText().ToUTF8(); }
std::string Runs(const std::vector<VTextStyle>& runs) {
  std::string out;
  for (const VTextStyle& r : runs) out += "[" + std::to_string(r.GetBegin()) + "," + std::to_string(r.GetEnd()) + ")";
  return out;
}

TEST(TextEditModel, EditsMoveTheStyledRuns) {
  struct Case {
    sLONG start, end;
    const char* text;
    const char* result;
    const char* runs;  // of a run over [2,5) of "abcdefgh"
  } cases[] = {
      {5, 5, "XY", "abcdeXYfgh", "[2,7)"},       // typed at the run's end: takes its style
      {2, 2, "XY", "abXYcdefgh", "[4,7)"},       // at its start: before it
      {3, 3, "XY", "abcXYdefgh", "[2,7)"},       // inside
      {0, 1, "", "bcdefgh", "[1,4)"},           // before it
      {6, 8, "", "abcdef", "[2,5)"},            // after it
      {3, 4, "", "abcefgh", "[2,4)"},           // inside it
      {1, 7, "Z", "aZh", ""},                   // over it all: gone, the new text is plain
      {2, 5, "", "abfgh", ""},                  // exactly it: gone
      {4, 7, "Q", "abcdQh", "[2,5)"},           // from inside it on
  };
  for (const Case& c : cases) {
    VTextEditModel m;
    m.SetText(VString("abcdefgh"));
    VTextStyle bold(2, 5);
    bold.SetBold(true);
    m.ApplyStyle(bold);
    m.Replace(c.start, c.end, VString(c.text));
    EXPECT_EQ(Text(m), c.result) << c.start << "," << c.end << " " << c.text;
    EXPECT_EQ(Runs(m.GetStyles()), c.runs) << c.start << "," << c.end << " " << c.text;
  }
}

TEST(TextEditModel, TypingIsOneUndoStepAndRedoComesBack) {
  VTextEditModel m;
  m.SetText(VString("Hi"));
  m.Replace(2, 2, VString(" "), true);
  m.Replace(3, 3, VString("y"), true);
  m.Replace(4, 4, VString("o"), true);
  m.BreakTyping();
  m.Replace(5, 5, VString("u"), true);
  EXPECT_EQ(Text(m), "Hi you");
  sLONG s = -1, e = -1;
  ASSERT_TRUE(m.Undo(s, e));
  EXPECT_EQ(Text(m), "Hi yo");
  ASSERT_TRUE(m.Undo(s, e));
  EXPECT_EQ(Text(m), "Hi");
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 2);
  EXPECT_FALSE(m.Undo(s, e));
  ASSERT_TRUE(m.Redo(s, e));
  EXPECT_EQ(Text(m), "Hi yo");
  EXPECT_EQ(e, 5);
  // A new edit drops what could be redone.
  m.Replace(0, 2, VString("Oh"));
  EXPECT_FALSE(m.CanRedo());
  ASSERT_TRUE(m.Undo(s, e));
  EXPECT_EQ(Text(m), "Hi yo");
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 2) << "the text put back is selected";
  // A style is a step of its own.
  VTextStyle red(0, 2);
  red.SetColor(VColor(255, 0, 0));
  m.ApplyStyle(red);
  ASSERT_TRUE(m.Undo(s, e));
  EXPECT_TRUE(m.GetStyles().empty());
  const uLONG stamp = m.GetChangeStamp();
  m.Replace(99, 120, VString());  // clamped: nothing
  EXPECT_EQ(m.GetChangeStamp(), stamp);
}

TEST(TextEditModel, WordsAndParagraphs) {
  VTextEditModel m;
  m.SetText(VString("one two_3, four\rnext line"));
  struct Case {
    sLONG pos;
    sLONG ws, we, ps, pe;
  } cases[] = {{0, 0, 3, 0, 15}, {5, 4, 9, 0, 15}, {9, 4, 9, 0, 15}, {10, 10, 11, 0, 15}, {18, 16, 20, 16, 25}, {25, 21, 25, 16, 25}};
  for (const Case& c : cases) {
    sLONG s, e;
    m.GetWordAt(c.pos, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.ws, c.we)) << c.pos;
    m.GetParagraphAt(c.pos, s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.ps, c.pe)) << c.pos;
  }
}

// A window with a one-line view (10,10 200x22) and a wrapped multi-line one (10,50 200x60).
class TextEditViewTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    fWindow = OpenWindow(VRect(100, 100, 300, 200), "Text");
    const uLONG editable = kTextSelectable | kTextEntryAllowed | kTextVisible;
    fLine = VRefPtr<VStyledTextEditView>::Adopt(
        new VStyledTextEditView(fWindow.GetContentView(), editable | kTextHorizontalScrolling, VRect(10, 10, 200, 22)));
    fLine->SetName(VString("line"));
    fArea = VRefPtr<VStyledTextEditView>::Adopt(new VStyledTextEditView(
        fWindow.GetContentView(), editable | kTextMultiLine | kTextWordWrap | kTextVerticalScrolling | kTextStyled,
        VRect(10, 50, 200, 60)));
    fLine->FinalizeInit();
    fArea->FinalizeInit();
    fLine->TakeFocus();
    PumpUntilIdle();
    VScrap::GetPublicScrap()->Clear();
  }
  void Key(uLONG code, uLONG mods = 0) {
    fServer.InjectKey(code, mods);
    PumpUntilIdle();
  }
  static uLONG Letter(char c) { return kKeyA + uLONG(c - 'A'); }
  std::string Sel(VStyledTextEditView& v) {
    sLONG s, e;
    v.GetSelection(s, e);
    return std::to_string(s) + "-" + std::to_string(e);
  }
  VWindow fWindow;
  VRefPtr<VStyledTextEditView> fLine, fArea;
};

TEST_F(TextEditViewTest, TypingEditingAndTheCaretKeys) {
  Type("Hello wide world");
  EXPECT_EQ(fLine->GetText().ToUTF8(), "Hello wide world");
  EXPECT_EQ(Sel(*fLine), "16-16");
  Key(kKeyLeft, kWSModControl);
  EXPECT_EQ(Sel(*fLine), "11-11");
  Key(kKeyLeft, kWSModShift | kWSModControl);
  EXPECT_EQ(Sel(*fLine), "6-11");
  Key(kKeyBackspace);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "Hello world");
  Key(kKeyHome);
  Key(kKeyDelete);
  Key(kKeyRight, kWSModShift);
  Type("J");
  EXPECT_EQ(fLine->GetText().ToUTF8(), "Jllo world");
  Key(kKeyEnd);
  Key(kKeyBackspace, kWSModControl);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "Jllo ");
  // A selection collapses to its side with an arrow.
  fLine->Select(1, 3);
  Key(kKeyRight);
  EXPECT_EQ(Sel(*fLine), "3-3");
  // Up and down are the form's in one line; Return makes no line.
  Key(kKeyReturn);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "Jllo ");
  VRefPtr<VKeyEvent> down = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, kKeyDown, VString(), 0));
  EXPECT_FALSE(fLine->DoKeyDown(down.Get()));
  Type("é€😀");
  EXPECT_EQ(fLine->GetText().ToUTF8(), "Jllé€😀o ");
  Key(kKeyLeft);
  EXPECT_EQ(Sel(*fLine), "5-5") << "the two halves of a character go together";
}

TEST_F(TextEditViewTest, ClipboardUndoAndRedo) {
  Type("copy me");
  Key(Letter('A'), kWSModControl);
  EXPECT_EQ(Sel(*fLine), "0-7");
  Key(Letter('C'), kWSModControl);
  VString clip;
  ASSERT_TRUE(VScrap::GetPublicScrap()->GetText(clip));
  EXPECT_EQ(clip.ToUTF8(), "copy me");
  fLine->Select(0, 5);
  Key(Letter('X'), kWSModControl);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "me");
  Key(kKeyEnd);
  Key(Letter('V'), kWSModControl);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "mecopy ");
  Key(Letter('Z'), kWSModControl);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "me");
  Key(Letter('Z'), kWSModControl);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "copy me");
  EXPECT_EQ(Sel(*fLine), "0-5");
  Key(Letter('Z'), kWSModControl | kWSModShift);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "me");
  Key(Letter('Y'), kWSModControl);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "mecopy ");
  // Pasted text with line breaks stays on one line.
  VScrap::GetPublicScrap()->PutText(VString("a\nb"));
  fLine->SelectAll();
  fLine->Paste();
  EXPECT_EQ(fLine->GetText().ToUTF8(), "a b");
}

TEST_F(TextEditViewTest, LimitPasswordAndReadOnly) {
  fLine->SetTextLimit(5);
  Type("abcdefg");
  EXPECT_EQ(fLine->GetText().ToUTF8(), "abcde");
  VScrap::GetPublicScrap()->PutText(VString("XYZ"));
  fLine->Select(4, 5);
  fLine->Paste();
  EXPECT_EQ(fLine->GetText().ToUTF8(), "abcdX") << "what passes the limit is cut";
  fLine->SetProperty(kTextPassword, true);
  fLine->SelectAll();
  EXPECT_FALSE(fLine->Copy()) << "a password is not copied";
  fLine->SetProperty(kTextReadOnly, true);
  Type("q");
  Key(kKeyBackspace);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "abcdX");
  EXPECT_FALSE(fLine->Cut());
  fLine->SetProperty(kTextSelectable, false);
  EXPECT_FALSE(fLine->AllowTakeFocus());
}

TEST_F(TextEditViewTest, TheMouseSelectsCharactersWordsAndParagraphs) {
  fArea->SetText(VString("alpha beta gamma\rsecond paragraph"));
  PumpUntilIdle();
  auto at = [&](sLONG index) {
    fArea->Select(index, index);
    const VRect caret = fArea->GetCaretRect();
    VPoint p(caret.GetX() + 1, caret.GetY() + caret.GetHeight() / 2);
    fArea->FrameToHwnd(p);
    return p;
  };
  const VPoint beta = at(7);
  Click(fWindow, sLONG(beta.GetX()), sLONG(beta.GetY()));
  EXPECT_TRUE(fArea->IsFocused());
  EXPECT_EQ(Sel(*fArea), "7-7");
  fClock.AdvanceMilliseconds(1000);  // a new click, not the second of the last
  Click(fWindow, sLONG(beta.GetX()), sLONG(beta.GetY()), kWSButtonLeft, 2);
  EXPECT_EQ(Sel(*fArea), "6-10");
  fClock.AdvanceMilliseconds(1000);
  Click(fWindow, sLONG(beta.GetX()), sLONG(beta.GetY()), kWSButtonLeft, 3);
  fClock.AdvanceMilliseconds(1000);
  EXPECT_EQ(Sel(*fArea), "0-16");
  const VPoint from = at(2), to = at(20);
  fServer.InjectMouseButton(fWindow.GetNativeWindow(), sLONG(from.GetX()), sLONG(from.GetY()), kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(fWindow.GetNativeWindow(), sLONG(to.GetX()), sLONG(to.GetY()));
  fServer.InjectMouseButton(fWindow.GetNativeWindow(), sLONG(to.GetX()), sLONG(to.GetY()), kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(Sel(*fArea), "2-20");
  // Shift with a click extends.
  const VPoint end = at(30);
  fArea->Select(2, 2);
  Click(fWindow, sLONG(end.GetX()), sLONG(end.GetY()), kWSButtonLeft, 1, kWSModShift);
  EXPECT_EQ(Sel(*fArea), "2-30");
}

TEST_F(TextEditViewTest, LongTextWrapsAndScrollsToTheCaret) {
  fArea->TakeFocus();
  Type("The quick brown fox jumps over the lazy dog and keeps on running far away");
  EXPECT_GT(fArea->GetTextBounds().GetHeight(), 2 * fArea->GetLineHeight()) << "wrapped into three lines";
  EXPECT_LE(fArea->GetTextBounds().GetWidth(), 200 - 2 * VStyledTextEditView::kMargin);
  Key(kKeyReturn);
  Key(kKeyReturn);
  Type("end");
  EXPECT_GT(fArea->GetScrollPosition().GetY(), 0) << "the caret is kept in view";
  const VRect caret = fArea->GetCaretRect();
  EXPECT_GE(caret.GetY(), 0);
  EXPECT_LE(caret.GetBottom(), 60);
  Key(kKeyHome, kWSModControl);
  EXPECT_EQ(fArea->GetScrollPosition().GetY(), 0);
  Key(kKeyDown);
  sLONG s, e;
  fArea->GetSelection(s, e);
  EXPECT_GT(s, 5) << "down goes to the next laid-out line";
  EXPECT_LT(s, 40);
  // The wheel scrolls a multi-line text.
  fServer.InjectWheel(fWindow.GetNativeWindow(), 50, 70, 1);
  PumpUntilIdle();
  EXPECT_GT(fArea->GetScrollPosition().GetY(), 0);
  // One line scrolls sideways to its caret.
  fLine->TakeFocus();
  Type("a line much longer than the two hundred pixels of its frame");
  EXPECT_GT(fLine->GetScrollPosition().GetX(), 0);
  EXPECT_LE(fLine->GetCaretRect().GetRight(), 200);
  Key(kKeyHome);
  EXPECT_EQ(fLine->GetScrollPosition().GetX(), 0);
}

TEST_F(TextEditViewTest, StylesShowAndTabMovesTheFocus) {
  fArea->SetText(VString("red text"));
  VTextStyle red(0, 3);
  red.SetColor(VColor(255, 0, 0));
  red.SetBold(true);
  fArea->ApplyStyle(red);
  fLine->ApplyStyle(red);  // a plain text takes no style
  EXPECT_TRUE(fLine->GetStyles().empty());
  fArea->TakeFocus();
  fArea->Select(3, 3);
  Type("dish");
  EXPECT_EQ(fArea->GetText().ToUTF8(), "reddish text");
  ASSERT_EQ(fArea->GetStyles().size(), 1u);
  EXPECT_EQ(fArea->GetStyles()[0].GetEnd(), 7) << "typed at the run's end, the text takes its style";
  fArea->Select(0, 0);
  PumpUntilIdle();
  // Some pixel of the first word is red.
  const VRect word = fArea->GetWindowBounds();
  bool red_seen = false;
  for (sLONG x = sLONG(word.GetX()); x < word.GetX() + 40 && !red_seen; ++x)
    for (sLONG y = sLONG(word.GetY()); y < word.GetY() + 16 && !red_seen; ++y) {
      const VColor c = fWindow.GetBackSurface()->GetPixelColor(x, y);
      red_seen = c.GetRed() > 200 && c.GetGreen() < 80 && c.GetBlue() < 80;
    }
  EXPECT_TRUE(red_seen);
  ExpectMatchesGolden(*fWindow.GetBackSurface(), QZ_TEST_DATA_DIR, "text_edit", 40, 30);
  // Tab goes through the views, around at the end.
  fLine->TakeFocus();
  EXPECT_TRUE(IFocusable::SwitchFocus(fWindow, true));
  EXPECT_TRUE(fArea->HasFocus());
  EXPECT_TRUE(IFocusable::SwitchFocus(fWindow, true));
  EXPECT_TRUE(fLine->HasFocus());
  EXPECT_TRUE(IFocusable::SwitchFocus(fWindow, false));
  EXPECT_TRUE(fArea->HasFocus());
  IFocusable::RememberFocus(fWindow);
  fLine->TakeFocus();
  IFocusable::RestoreFocus(fWindow);
  EXPECT_TRUE(fArea->HasFocus());
  // A view that stands for a super-focusable gives it the focus.
  fLine->SetSuperFocusable(fArea.Get());
  fArea->LoseFocus();
  EXPECT_TRUE(fLine->Focus());
  EXPECT_TRUE(fArea->HasFocus());
}

TEST_F(TextEditViewTest, APlaceholderShowsOnlyInAnEmptyViewWithoutTheFocus) {
  fArea->SetPlaceHolder(VString("Your notes"));
  PumpUntilIdle();
  const VRect r = fArea->GetWindowBounds();
  auto grey = [&] {
    for (sLONG x = sLONG(r.GetX()); x < r.GetX() + 60; ++x)
      for (sLONG y = sLONG(r.GetY()); y < r.GetY() + 16; ++y) {
        const VColor c = fWindow.GetBackSurface()->GetPixelColor(x, y);
        // The placeholder's grey, not the caret's black.
        if (c.GetRed() > 60 && c.GetRed() < 220 && c.GetRed() == c.GetGreen() && c.GetGreen() == c.GetBlue()) return true;
      }
    return false;
  };
  EXPECT_TRUE(grey());
  fArea->TakeFocus();
  PumpUntilIdle();
  EXPECT_FALSE(grey());
}


TEST_F(TextEditViewTest, AnInputMethodsCompositionShowsAtTheCaretUntilItIsTyped) {
  Type("ab");
  const VRect frame = fLine->GetWindowBounds();
  const VRect caret = fLine->GetCaretRect();
  auto groundAtCaret = [&] {
    return fWindow.GetBackSurface()->GetPixelColor(sLONG(frame.GetX() + caret.GetX() + 1),
                                                   sLONG(frame.GetY() + caret.GetY() + 1));
  };
  ASSERT_TRUE(fServer.InjectComposition("ka", 1));
  PumpUntilIdle();
  EXPECT_EQ(fLine->GetComposition().ToUTF8(), "ka");
  EXPECT_EQ(fLine->GetText().ToUTF8(), "ab") << "not in the text until typed";
  EXPECT_EQ(groundAtCaret().GetRGBColor(), VColor(255, 255, 225).GetRGBColor());
  // The method ends it and types what it composed.
  fServer.InjectComposition("", 0);
  Type("か");
  EXPECT_EQ(fLine->GetComposition().ToUTF8(), "");
  EXPECT_EQ(fLine->GetText().ToUTF8(), "abか");
  EXPECT_NE(groundAtCaret().GetRGBColor(), VColor(255, 255, 225).GetRGBColor());
  // A composition left open goes with the focus; a read-only text shows none.
  fServer.InjectComposition("zz", 2);
  PumpUntilIdle();
  fArea->TakeFocus();
  PumpUntilIdle();
  EXPECT_EQ(fLine->GetComposition().ToUTF8(), "");
  fArea->SetProperty(kTextReadOnly, true);
  fServer.InjectComposition("zz", 2);
  PumpUntilIdle();
  EXPECT_EQ(fArea->GetComposition().ToUTF8(), "");
}

// A client that knows a few words: every other word of letters is misspelled; "wrld" has
// guesses. What it is told is written down.
class FewWordsClient : public ISpellCheckerClient {
 public:
  std::vector<std::string> learned, ignored;
  void SetLanguage(const VString&) override {}
  void SetDictionaryName(const VString&) override {}
  VString GetDictionaryName() const override { return VString("few"); }
  void GetAvailableDictionaries(std::vector<sLONG>&, std::vector<VString>*, std::vector<VString>*) override {}
  void SetDocumentTag(sLONG) override {}
  void IgnoreWord(const VString& w) override { ignored.push_back(w.ToUTF8()); }
  void LearnWord(const VString& w, bool) override { learned.push_back(w.ToUTF8()); }
  bool IsWordLearned(const VString&) override { return false; }
  void UnlearnWord(const VString&) override {}
  void CheckSpelling(const VString& text, std::vector<SpellCheckResult>& out) override {
    out.clear();
    const std::u16string t = text.ToU16();
    size_t i = 0;
    while (i < t.size()) {
      if (!std::iswalpha(t[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < t.size() && std::iswalpha(t[j])) ++j;
      const std::string word = VString(t.substr(i, j - i)).ToUTF8();
      const bool known = word == "hello" || word == "world" || word == "the" ||
                         std::find(learned.begin(), learned.end(), word) != learned.end() ||
                         std::find(ignored.begin(), ignored.end(), word) != ignored.end();
      if (!known) out.push_back(SpellCheckResult{1, sLONG(i), sLONG(j - i), {}, 0, -1, VString()});
      i = j;
    }
  }
  void GetGuesses(const VString& w, std::vector<VString>& out) override {
    out.clear();
    if (w.ToUTF8() == "wrld") out = {VString("world"), VString("weld")};
  }
  void ForgetDocumentTag(sLONG) override {}
};

class SpellingTest : public TextEditViewTest {
 protected:
  void SetUp() override {
    VSpellChecker::SetHunSpellClientCreator([this]() -> ISpellCheckerClient* { return fClient = new FewWordsClient(); });
    VSpellChecker::Init();
    TextEditViewTest::SetUp();
  }
  void TearDown() override {
    VSpellChecker::Deinit();
    VSpellChecker::SetHunSpellClientCreator(nullptr);
  }
  std::string Words(VStyledTextEditView& v) {
    std::string out;
    for (const SpellCheckResult& r : v.GetMisspelledWords()) out += "[" + std::to_string(r.start) + "," + std::to_string(r.length) + ")";
    return out;
  }
  // Chooses the menu's item by its title with a click in the pop-up.
  void ThenChoose(const std::string& title) {
    fUser.Then([this, title] {
      VMenuTracker* tracker = VMenuTracker::GetCurrent();
      ASSERT_NE(tracker, nullptr);
      VMenu* menu = tracker->GetMenu(0);
      for (sLONG i = 0; i < menu->CountItems(); ++i) {
        if (menu->GetItem(i)->GetTitle().ToUTF8() != title) continue;
        const VRect r = tracker->GetItemBounds(0, i);
        fServer.InjectClick(tracker->GetWindow(0).GetNativeWindow(), sLONG(r.GetX() + 4), sLONG(r.GetY() + 4));
        return;
      }
      ADD_FAILURE() << "no item " << title;
    });
  }
  FewWordsClient* fClient = nullptr;
  QueuedUserActions fUser;
};

TEST_F(SpellingTest, MisspelledWordsAreUnderlinedWhileCheckingIsOn) {
  fLine->SetText(VString("hello wrld"));
  PumpUntilIdle();
  EXPECT_EQ(Words(*fLine), "") << "off until asked";
  const VRect underWord = [&] {
    fLine->EnableContinuousSpellCheck(true);
    return fLine->GetWindowBounds();
  }();
  PumpUntilIdle();
  EXPECT_EQ(Words(*fLine), "[6,4)");
  EXPECT_TRUE(fLine->IsEnabledContinuousSpellCheck());
  // Red dots under "wrld", none under "hello".
  VDrawSurface* shown = fWindow.GetBackSurface();
  auto redIn = [&](GReal fromX, GReal toX) {
    sLONG count = 0;
    for (sLONG y = sLONG(underWord.GetY()); y < sLONG(underWord.GetY() + underWord.GetHeight()); ++y)
      for (sLONG x = sLONG(fromX); x < sLONG(toX); ++x) {
        const VColor c = shown->GetPixelColor(x, y);
        if (c.GetRed() > 200 && c.GetGreen() < 40 && c.GetBlue() < 40) ++count;
      }
    return count;
  };
  const GReal left = underWord.GetX();
  EXPECT_GT(redIn(left + 30, left + 80), 4);
  EXPECT_EQ(redIn(left, left + 26), 0);
  // Typing the word right takes the line away.
  fLine->Select(6, 10);
  fLine->InsertText(VString("world"));
  PumpUntilIdle();
  EXPECT_EQ(Words(*fLine), "");
  EXPECT_EQ(redIn(left, left + 120), 0);
  fLine->EnableContinuousSpellCheck(false);
  fLine->SetText(VString("zzz"));
  EXPECT_EQ(Words(*fLine), "");
}

TEST_F(SpellingTest, TheMenuOfAWordOffersItsGuessesIgnoreAndLearn) {
  fLine->SetText(VString("the wrld qqq"));
  fLine->EnableContinuousSpellCheck(true);
  std::vector<VSpellMenuItem> items;
  bool suggestions = false;
  fLine->GetSpellCheckContextMenuItems(1, items, 1000, suggestions);
  EXPECT_TRUE(items.empty()) << "a word spelled right has no items";
  fLine->GetSpellCheckContextMenuItems(6, items, 1000, suggestions);
  EXPECT_TRUE(suggestions);
  std::string shown;
  for (const VSpellMenuItem& i : items) shown += (i.separator ? std::string("-") : i.text.ToUTF8()) + "=" + std::to_string(i.id) + " ";
  EXPECT_EQ(shown, "world=1000 weld=1001 -=-1 Ignore Spelling=1002 Learn Spelling=1003 ");
  EXPECT_TRUE(fLine->OnSpellCheckContextMenuSelectItem(1000));
  EXPECT_EQ(fLine->GetText().ToUTF8(), "the world qqq");
  EXPECT_TRUE(fLine->CanUndo());
  // A word without guesses: an item that does nothing, then ignore and learn.
  fLine->GetSpellCheckContextMenuItems(11, items, 1000, suggestions);
  EXPECT_FALSE(suggestions);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text.ToUTF8(), "No Guesses Found");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[3].id, 1002);
  EXPECT_TRUE(fLine->OnSpellCheckContextMenuSelectItem(1002));  // learn
  EXPECT_EQ(fClient->learned, std::vector<std::string>{"qqq"});
  EXPECT_EQ(Words(*fLine), "");
  EXPECT_FALSE(fLine->OnSpellCheckContextMenuSelectItem(1002)) << "the items were used";
}

TEST_F(SpellingTest, ARightClickOnAWordShowsTheMenuAndTheChoiceReplacesIt) {
  fLine->SetText(VString("hello wrld"));
  fLine->EnableContinuousSpellCheck(true);
  PumpUntilIdle();
  const VRect at = fLine->GetWindowBounds();
  ThenChoose("weld");
  Click(fWindow, sLONG(at.GetX() + 40), sLONG(at.GetY() + 8), kWSButtonRight);
  EXPECT_EQ(fLine->GetText().ToUTF8(), "hello weld");
  ThenChoose("Ignore Spelling");
  fLine->SetText(VString("hello wrld"));
  Click(fWindow, sLONG(at.GetX() + 40), sLONG(at.GetY() + 8), kWSButtonRight);
  EXPECT_EQ(fClient->ignored, std::vector<std::string>{"wrld"});
  EXPECT_EQ(Words(*fLine), "");
}

}  // namespace
}  // namespace nexa

namespace nexa {
namespace {

// Views outside any window, driven by hand as a form drives its text entries.
class HostedTextTest : public ::testing::Test {
 protected:
  static VStyledTextEditView* NewView(uLONG extra, const VRect& bounds) {
    auto* view = new VStyledTextEditView(nullptr, kTextSelectable | kTextEntryAllowed | kTextVisible | extra, bounds);
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("DejaVu Sans"), 0, 12));
    view->SetFont(font.Get());
    view->FinalizeInit();
    view->SetHostFocus(true);
    return view;
  }
  static bool Press(VStyledTextEditView& view, uLONG key, uLONG mods = 0, const char* text = "") {
    VRefPtr<VKeyEvent> event = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, key, VString(text), mods));
    return view.DoKeyDown(event.Get());
  }
  static std::string Sel(const VStyledTextEditView& v) {
    sLONG s, e;
    v.GetSelection(s, e);
    return std::to_string(s) + "-" + std::to_string(e);
  }
};

TEST_F(HostedTextTest, TheCaretMovesAndDeletesByWhatTheUserSeesAsOneCharacter) {
  VRefPtr<VStyledTextEditView> view = VRefPtr<VStyledTextEditView>::Adopt(NewView(kTextHorizontalScrolling, VRect(0, 0, 300, 22)));
  struct Case {
    const char* text;
    sLONG from;
    uLONG key;
    sLONG to;
  } cases[] = {
      // "e" and a combining acute accent are one character on screen: the caret never stops
      // between them.
      {"ae\xCC\x81z", 1, kKeyRight, 3},
      {"ae\xCC\x81z", 3, kKeyLeft, 1},
      // A character outside the basic plane is two units.
      {"a\xF0\x9F\x98\x80z", 1, kKeyRight, 3},
      // Right to left text: the right arrow goes toward its start, the left one toward its end.
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", 0, kKeyLeft, 1},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", 2, kKeyRight, 1},
  };
  for (const Case& c : cases) {
    view->SetText(VString(c.text));
    view->Select(c.from, c.from);
    EXPECT_TRUE(Press(*view, c.key));
    EXPECT_EQ(Sel(*view), std::to_string(c.to) + "-" + std::to_string(c.to)) << c.text << " from " << c.from;
  }
  // Backspace after an accented letter takes the letter and its accent together.
  view->SetText(VString("ae\xCC\x81z"));
  view->Select(3, 3);
  EXPECT_TRUE(Press(*view, kKeyBackspace));
  EXPECT_EQ(view->GetText().ToUTF8(), "az");
  view->Select(0, 0);
  view->SetText(VString("e\xCC\x81\xF0\x9F\x98\x80"));
  EXPECT_TRUE(Press(*view, kKeyDelete));
  EXPECT_EQ(view->GetText().ToUTF8(), "\xF0\x9F\x98\x80");
}

TEST_F(HostedTextTest, CombiningAndRightToLeftTextMeasureAsTheyShow) {
  VRefPtr<VStyledTextEditView> view = VRefPtr<VStyledTextEditView>::Adopt(NewView(kTextHorizontalScrolling, VRect(0, 0, 300, 22)));
  // A decomposed "é" is as wide as the composed one.
  view->SetText(VString("e\xCC\x81"));
  const GReal decomposed = view->GetTextBounds().GetWidth();
  view->SetText(VString("\xC3\xA9"));
  EXPECT_NEAR(view->GetTextBounds().GetWidth(), decomposed, 0.5);
  EXPECT_GT(decomposed, 3);
  // In Arabic the text runs leftwards: its first character stands right of its second.
  view->SetText(VString("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"));
  EXPECT_GT(view->GetPosFromCharOffset(1).GetX(), view->GetPosFromCharOffset(2).GetX());
  EXPECT_TRUE(view->GetTextLayout().GetParagraphLayout(0)->IsRightToLeft());
}

TEST_F(HostedTextTest, ALimitCutsWhatIsTypedBetweenCharacters) {
  VRefPtr<VStyledTextEditView> view = VRefPtr<VStyledTextEditView>::Adopt(NewView(kTextHorizontalScrolling, VRect(0, 0, 300, 22)));
  struct Case {
    sLONG limit;
    const char* before;
    const char* inserted;
    const char* after;
  } cases[] = {
      {4, "ab", "cdef", "abcd"},
      // Room for three units: the accent would be cut from its letter, so both stay out.
      {3, "", "abe\xCC\x81", "ab"},
      {2, "", "a\xF0\x9F\x98\x80", "a"},
      {3, "", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
      {2, "ab", "c", "ab"},
  };
  for (const Case& c : cases) {
    view->SetTextLimit(0);
    view->SetText(VString(c.before));
    view->SetTextLimit(c.limit);
    view->Select(view->GetText().GetLength(), view->GetText().GetLength());
    view->InsertText(VString(c.inserted));
    EXPECT_EQ(view->GetText().ToUTF8(), c.after) << c.limit << " " << c.inserted;
  }
}

TEST_F(HostedTextTest, ASelectionDraggedInTheTextMovesOrWithControlIsCopied) {
  VRefPtr<VStyledTextEditView> view = VRefPtr<VStyledTextEditView>::Adopt(NewView(kTextHorizontalScrolling, VRect(0, 0, 300, 22)));
  auto mouse = [&](uLONG kind, sLONG offset, uLONG mods, GReal dx = 0) {
    GReal lineHeight = 0;
    VPoint at = view->GetPosFromCharOffset(offset, &lineHeight);
    at = VPoint(at.GetX() + dx, at.GetY() + lineHeight / 2);
    VRefPtr<VMouseEvent> event = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kind, at, VMouseEvent::kMainButton, mods, 1));
    if (kind == kEventMouseDown) return view->DoMouseDown(at, event.Get());
    if (kind == kEventMouseUp) return view->DoMouseUp(at, event.Get());
    return view->DoMouseMoved(at, event.Get());
  };
  struct Case {
    sLONG pressAt, dropAt;
    uLONG mods;
    const char* text;
    const char* selection;
  } cases[] = {
      // "big " dragged to the end moves there, selected.
      {7, 15, 0, "Hello worldbig ", "11-15"},
      // Control copies it.
      {7, 15, kWSModControl, "Hello big worldbig ", "15-19"},
      // To the start.
      {8, 0, 0, "big Hello world", "0-4"},
      // Dropped inside itself: nothing moves.
      {7, 9, 0, "Hello big world", "6-10"},
  };
  for (const Case& c : cases) {
    view->SetText(VString("Hello big world"));
    view->Select(6, 10);
    ASSERT_TRUE(mouse(kEventMouseDown, c.pressAt, c.mods, 1));
    mouse(kEventMouseMoved, c.dropAt, c.mods);
    mouse(kEventMouseUp, c.dropAt, c.mods);
    EXPECT_EQ(view->GetText().ToUTF8(), c.text) << c.pressAt << " to " << c.dropAt;
    EXPECT_EQ(Sel(*view), c.selection) << c.pressAt << " to " << c.dropAt;
  }
  // A press in the selection released where it was is a click: the caret goes there.
  view->SetText(VString("Hello big world"));
  view->Select(6, 10);
  mouse(kEventMouseDown, 8, 0);
  mouse(kEventMouseUp, 8, 0);
  EXPECT_EQ(Sel(*view), "8-8");
}

TEST(TextEditModel, AnEditInsideAReferenceMakesItPlainAndUndoBringsItBack) {
  auto refs = [](const VTextEditModel& m) {
    std::string out;
    for (const VTextReference& r : m.GetReferences())
      out += "[" + std::to_string(r.begin) + "," + std::to_string(r.end) + ")";
    return out;
  };
  struct Case {
    sLONG start, end;
    const char* text;
    const char* result;
    const char* references;  // of a reference over [2,5) of "abcdefgh"
  } cases[] = {
      {2, 2, "XY", "abXYcdefgh", "[4,7)"},  // before it: it moves
      {5, 5, "XY", "abcdeXYfgh", "[2,5)"},  // after it: it stays, the text is not its own
      {0, 1, "", "bcdefgh", "[1,4)"},
      {3, 3, "X", "abcXdefgh", ""},          // inside it: its text no longer is its value
      {4, 6, "", "abcdgh", ""},              // half of it
  };
  for (const Case& c : cases) {
    VTextEditModel m;
    VTextReference ref;
    ref.begin = 2;
    ref.end = 5;
    ref.source = VString("vX");
    m.SetText(VString("abcdefgh"), {}, {ref});
    m.Replace(c.start, c.end, VString(c.text));
    EXPECT_EQ(Text(m), c.result) << c.start << "," << c.end;
    EXPECT_EQ(refs(m), c.references) << c.start << "," << c.end;
    sLONG s = 0, e = 0;
    ASSERT_TRUE(m.Undo(s, e));
    EXPECT_EQ(refs(m), "[2,5)") << c.start << "," << c.end;
  }
}

TEST_F(HostedTextTest, ReferencesShowTheirSourcesOrValuesAndLinksOpenOnAClick) {
  VRefPtr<VStyledTextEditView> view = VRefPtr<VStyledTextEditView>::Adopt(
      NewView(kTextHorizontalScrolling | kTextStyled, VRect(0, 0, 400, 22)));
  VTextReference sum, link;
  sum.begin = 4;
  sum.end = 6;
  sum.source = VString("vA+vB");
  link.kind = VTextReference::kURL;
  link.begin = 12;
  link.end = 16;
  link.source = VString("https://example.org/");
  VTextStyle bold(4, 6);
  bold.SetBold(true);
  view->SetStyledText(VString("Sum 42, see here."), {bold}, {sum, link});
  view->SetReferenceDisplay(kRefsShowSources);
  EXPECT_EQ(view->GetText().ToUTF8(), "Sum vA+vB, see here.");
  ASSERT_EQ(view->GetReferences().size(), 2u);
  EXPECT_EQ(view->GetReferences()[1].begin, 15);
  EXPECT_EQ(Runs(view->GetStyles()), "[4,9)") << "the source takes the value's style";
  // Positions of the text shown in the text stored: after a source, back by what it adds.
  for (auto [shown, stored] : {std::pair<sLONG, sLONG>{2, 2}, {4, 4}, {6, 4}, {9, 6}, {16, 13}})
    EXPECT_EQ(view->GetStoredPosition(shown), stored) << shown;
  // Stored as it was: values shown.
  VString text;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> stored;
  view->GetContent(text, styles, stored);
  EXPECT_EQ(text.ToUTF8(), "Sum 42, see here.");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], sum);
  EXPECT_EQ(Runs(styles), "[4,6)");
  view->SetReferenceDisplay(kRefsShowValues);
  EXPECT_EQ(view->GetText().ToUTF8(), "Sum 42, see here.");

  // A click on the link opens it where the text is only read, or with Control.
  struct Opener : IDocSpanTextRef {
    std::vector<std::string> opened;
    void IDSTR_FormatExpression(VString&, void*) override {}
    void IDSTR_Eval(sLONG, const VString&, VString&, void*) override {}
    bool IDSTR_OnClick(sLONG kind, const VString& source) override {
      opened.push_back(std::to_string(kind) + ":" + source.ToUTF8());
      return true;
    }
  } opener;
  VDocSpanTextRef::SetDelegate(&opener);
  auto click = [&](sLONG offset, uLONG mods) {
    GReal lineHeight = 0;
    VPoint at = view->GetPosFromCharOffset(offset, &lineHeight);
    at = VPoint(at.GetX() + 2, at.GetY() + lineHeight / 2);
    VRefPtr<VMouseEvent> down = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, at, VMouseEvent::kMainButton, mods, 1));
    VRefPtr<VMouseEvent> up = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseUp, at, VMouseEvent::kMainButton, mods, 1));
    view->DoMouseDown(at, down.Get());
    view->DoMouseUp(at, up.Get());
  };
  click(13, 0);
  EXPECT_TRUE(opener.opened.empty()) << "typing text: a click places the caret";
  click(13, kWSModControl);
  click(2, kWSModControl);
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"1:https://example.org/"}));
  VDocSpanTextRef::SetDelegate(nullptr);
}

TEST_F(HostedTextTest, ALongTextScrollsAndTakesKeysWithoutLayingItAllOutAgain) {
  VRefPtr<VStyledTextEditView> view = VRefPtr<VStyledTextEditView>::Adopt(
      NewView(kTextMultiLine | kTextWordWrap | kTextVerticalScrolling, VRect(0, 0, 400, 200)));
  // 100,000 characters in 1,000 paragraphs.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::string(99, char('a' + i % 26)) + "\r";
  view->SetText(VString(text.c_str()));
  ASSERT_EQ(view->GetText().GetLength(), 100000);
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(400, 200));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  view->DoDraw(gc.Get(), VRect(0, 0, 400, 200));
  const VTextEditLayout& layout = view->GetTextLayout();
  const sLONG8 first = layout.GetLaidOutLineCount();
  EXPECT_GE(first, 1000);
  // Keys in the middle of the text: each lays out the paragraph it changed, not the text.
  view->Select(50010, 50010);
  for (const char* key : {"x", "y", "z"}) {
    const sLONG8 before = layout.GetLaidOutLineCount();
    ASSERT_TRUE(Press(*view, 0, 0, key));
    view->DoDraw(gc.Get(), VRect(0, 0, 400, 200));
    EXPECT_LE(layout.GetLaidOutLineCount() - before, 3) << key;
  }
  EXPECT_EQ(view->GetText().GetSubString(50011, 3).ToUTF8(), "xyz");
  // A new line splits a paragraph, a deletion joins two: again only those.
  sLONG8 before = layout.GetLaidOutLineCount();
  ASSERT_TRUE(Press(*view, kKeyReturn));
  ASSERT_TRUE(Press(*view, kKeyBackspace));
  ASSERT_TRUE(Press(*view, kKeyBackspace));
  view->DoDraw(gc.Get(), VRect(0, 0, 400, 200));
  EXPECT_LE(layout.GetLaidOutLineCount() - before, 8);
  EXPECT_EQ(view->GetText().GetSubString(50011, 3).ToUTF8(), "xyg");
  EXPECT_EQ(layout.GetParagraphCount(), 1001);
  // Scrolling to the end and back lays out nothing.
  before = layout.GetLaidOutLineCount();
  view->Select(100000, 100000);
  view->DoDraw(gc.Get(), VRect(0, 0, 400, 200));
  EXPECT_GT(view->GetScrollPosition().GetY(), 10000);
  ASSERT_TRUE(Press(*view, kKeyHome, kWSModControl));
  view->DoDraw(gc.Get(), VRect(0, 0, 400, 200));
  EXPECT_EQ(view->GetScrollPosition().GetY(), 0);
  EXPECT_EQ(layout.GetLaidOutLineCount(), before);
  // What is drawn is the text that lies there: the line under the caret after a page down.
  ASSERT_TRUE(Press(*view, kKeyPageDown));
  sLONG s, e;
  view->GetSelection(s, e);
  EXPECT_GT(s, 500);
  const VPoint at = view->GetPosFromCharOffset(s);
  EXPECT_EQ(view->GetCharOffsetFromPos(VPoint(at.GetX(), at.GetY() + 2)) / 100, s / 100);
}

}  // namespace
}  // namespace nexa
