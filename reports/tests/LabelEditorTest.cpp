// The label editor's window at the keyboard and the mouse, and its elements measured as they
// print.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "database/VDBTableContext.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/text/DrawTextInShape.h"
#include "lists/view/VTreeView.h"
#include "platform/fenestra/VEvent.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/MacSystem.h"
#include "app/base/VQzDialogResponder.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "reports/LabelEditor.h"
#include "reports/LabelPrinting.h"
#include "reports/VQzPrintManager.h"
#include "reports/tests/PdfTextOutput.h"
#include "reports/labels/LabelDocument.h"
#include "reports/labels/LabelEditing.h"

using namespace nexa;

namespace {

const char* kLabelStructure = R"(<base name="Labels" uuid="5A1E0C0DE0000000000000000000F1F7">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="city" type="10" limiting_length="40"/>
    <field name="photo" type="3"/></table>
</base>)";

class LabelEditorWindow : public FormSessionTest {
 protected:
  void SetUp() override {
    // A form to lay labels out with: the name in its detail.
    OpenSession(kLabelStructure, {{"tables/Person/forms/Card.json", R"j({"name": "Card", "width": 200,
      "bands": {"header": 0, "detail": 30, "break": 30, "footer": 30},
      "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [5, 10, 25, 190], "field": "name"}]}]})j"}});
    // The editor's form lies in the program's dialog database, built beside the program.
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    person = db->Table(db->TableNumber("Person"));
    // The table's fields show in a hierarchical list, as the program shows them.
    InstallTreeViewServices();
  }
  void TearDown() override {
    VQzPrintManager::Get()->AbortPrinting();
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  void Click(sLONG x, sLONG y, uLONG modifiers = 0) {
    server.InjectMouseButton(Front(), x, y, 1, true, modifiers);
    server.InjectMouseButton(Front(), x, y, 1, false, modifiers);
  }
  // The editor's Print button, which ends the dialog confirmed: the last action of a test that
  // expects an earlier one to end it.
  void ClickPrint() { Click(410, 569); }

  VRefPtr<VQzDatabase_dialQz> dialogs;
  VDBTableContext* person = nullptr;
};

// The keys that reach what lies under the label, as the window and its menus would get them.
struct KeysBelow : IEventDispatcher {
  bool DispatchEvent(VEvent* event) override {
    if (event && event->GetKind() == kEventKeyDown) {
      const auto* key = static_cast<VKeyEvent*>(event);
      keys.push_back({key->GetKeyCode(), key->GetModifiers() & kWSModControl});
    }
    return VApplication::PassEventBelow(this, event);
  }
  bool Got(uLONG code, uLONG control) const {
    return std::find(keys.begin(), keys.end(), std::pair{code, control}) != keys.end();
  }
  std::vector<std::pair<uLONG, uLONG>> keys;
};

LabelElement TextElement(const char* text, sWORD size) {
  LabelElement e = LabelDocument::ScratchElement();
  e.size = size;
  std::string bytes;
  VStringToMacBytes(VString(text), bytes, 255);
  e.text.assign(bytes.begin(), bytes.end());
  return e;
}

}  // namespace

// While the label takes the keys, the keys it does nothing with go on: Escape cancels the dialog
// and the Command keys of the menus reach the window; those it acts on stay with it.
TEST_F(LabelEditorWindow, EscapeAndTheMenusCommandKeysGoPastTheLabel) {
  LabelDocument document;
  KeysBelow below;
  StEventDispatcher keys(&below);
  bool qReached = false, arrowKept = false, duplicateKept = false;
  actions.push_back([&] { Click(150, 100); });  // the label becomes active
  actions.push_back([&] {
    server.InjectKey(kKeyA + ('Q' - 'A'), kWSModControl);
    server.InjectKey(kKeyA + ('C' - 'A'), kWSModControl);
    server.InjectKey(kKeyLeft, 0);
    server.InjectKey(kKeyA + ('D' - 'A'), kWSModControl);
  });
  actions.push_back([&] {
    qReached = below.Got(kKeyA + ('Q' - 'A'), kWSModControl) && below.Got(kKeyA + ('C' - 'A'), kWSModControl);
    arrowKept = !below.Got(kKeyLeft, 0);
    duplicateKept = !below.Got(kKeyA + ('D' - 'A'), kWSModControl);
    server.InjectKey(kKeyEscape, 0);
  });
  // Were Escape kept by the label, the dialog would go on to be confirmed here.
  actions.push_back([&] { ClickPrint(); });
  VString error;
  EXPECT_FALSE(RunLabelEditor(person, document, &error)) << "Escape cancels the dialog";
  EXPECT_TRUE(error.IsEmpty()) << "a cancel is no failure to report: " << error.ToUTF8();
  EXPECT_TRUE(qReached) << "Command-Q and Command-C reach the window";
  EXPECT_TRUE(arrowKept) << "an arrow moves the selection";
  EXPECT_TRUE(duplicateKept) << "Command-D duplicates the selection";
}

// What the editor makes of a text is what prints: the element is as wide as its text and as high
// as its line in the font it is drawn in, tiny sizes drawn at 6 points measured at 6 too, and
// nothing of the text is cut by the box now that texts are clipped to it.
TEST(LabelMeasure, ATextElementHoldsItsTextAsItIsDrawn) {
  const LabelEditorServices services = MakeLabelEditorServices(nullptr);
  for (const sWORD size : {3, 9, 36, 72}) {
    LabelDocument document;
    const LabelElement attributes = TextElement("", size);
    const LabelElement sample = TextElement("Jumpy fog", size);
    ASSERT_TRUE(NewTextElement(document, sample.text, attributes, 10, 10, services)) << size;
    const LabelElement& made = document.Element(1);
    const VRect box(made.bounds[1], made.bounds[0], made.bounds[3] - made.bounds[1], made.bounds[2] - made.bounds[0]);
    auto font = VRefPtr<VFont>::Adopt(RetainLabelElementFont(made));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetSize(), std::max<GReal>(6, size)) << "drawn at 6 points at least";
    const VFontMetrics metrics(font.Get());
    EXPECT_GE(box.GetHeight(), metrics.GetAscent() + metrics.GetDescent()) << size;
    EXPECT_GE(box.GetWidth(), metrics.GetTextWidth(VString("Jumpy fog"))) << size;
    // Laid out in its own box, the text is one whole line.
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
    gc->SetFont(font.Get());
    const auto lines = oldbox::LayoutTextInShape(gc.Get(), u"Jumpy fog", 0, box);
    ASSERT_EQ(lines.size(), 1u) << size;
    EXPECT_EQ(lines[0].text, u"Jumpy fog") << size;
    EXPECT_LE(lines[0].baseline + metrics.GetDescent(), box.GetBottom()) << size;
  }
}

// The style boxes, the size pop-up's "Points" and the format go to the next element and to the
// selected texts; Plain clears the other boxes.
TEST_F(LabelEditorWindow, TheStyleBoxesSizeAndFormatGoToTheSelectedText) {
  present = false;
  struct Case {
    std::vector<std::pair<std::string, VString>> values;
    uBYTE style;
    sWORD size;
    const char* format;
  } cases[] = {
      {{{"chk_Outline", VString("1")}, {"chk_Shadow", VString("1")}, {"dd_FontSize", VString("12 Points")}}, 24, 12, ""},
      {{{"chk_Bold", VString("1")}, {"chk_Plain", VString("1")}, {"dd_FormatStr", VString("###")}}, 0, 9, "###"},
      {{{"chk_Italic", VString("1")}, {"dd_FontSize", VString(" 30")}}, 2, 30, ""},
  };
  for (const Case& c : cases) {
    LabelDocument document;
    document.elements[0].style = c.values[1].first == "chk_Plain" ? 1 : 0;  // Plain is checked over a bold style
    QzDialogAnswer text;
    text.hit = "b_CopyText";
    text.values = {{"v_Static_Text", VString("Hello")}};
    db->Responder().Push(text);
    QzDialogAnswer attributes;
    attributes.hit = "b_LabelsPrint";
    attributes.values = c.values;
    db->Responder().Push(attributes);
    VString error;
    ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
    EXPECT_EQ(db->Responder().GetRequests().front().Text("dd_FontSize").ToUTF8(), "9 Points");
    ASSERT_EQ(document.GetElementCount(), 1);
    const LabelElement& made = document.Element(1);
    EXPECT_EQ(made.style, c.style) << c.values[0].first;
    EXPECT_EQ(made.size, c.size) << c.values[0].first;
    EXPECT_EQ(LabelNameText(made.format.data(), made.format.size()).ToUTF8(), c.format);
    EXPECT_EQ(document.elements[0].style, c.style) << "the next element's";
  }
}

// The label document keeps texts in the legacy character set: a text it lacks characters of is
// named by a warning (the element and its text), and one it holds is made without a word.
TEST_F(LabelEditorWindow, ATextTheLegacyCharacterSetLacksIsNamedByAWarning) {
  present = false;
  LabelDocument document;
  for (const char* typed : {"Caf\u00e9 cr\u00e8me", "\u00dcn\u00efc\u00f6d\u00e9 \u4e2d\u6587 \u041c\u043e\u0441\u043a\u0432\u0430"}) {
    QzDialogAnswer text;
    text.hit = "b_CopyText";
    text.values = {{"v_Static_Text", VString(typed)}};
    db->Responder().Push(text);
  }
  db->Responder().PushHit("OK");  // the warning
  db->Responder().PushHit("b_LabelsPrint");
  ::testing::internal::CaptureStdout();
  VString error;
  const bool ran = RunLabelEditor(person, document, &error);
  const std::string said = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ran) << error.ToUTF8();
  ASSERT_EQ(document.GetElementCount(), 2);
  EXPECT_EQ(said.find("Text 1 "), std::string::npos) << said;
  EXPECT_NE(said.find("Text 2 of the label"), std::string::npos) << said;
  EXPECT_NE(said.find("\u4e2d\u6587 \u041c\u043e\u0441\u043a\u0432\u0430"), std::string::npos) << said;
  const std::vector<uBYTE>& kept = document.Element(2).text;
  VString back;
  ASSERT_TRUE(MacStringToVString(kept.data(), sLONG(kept.size()), back));
  EXPECT_EQ(back.ToUTF8(), "\u00dcn\u00efc\u00f6d\u00e9 ?? ??????");
}

// A standard sheet gives the layout its cells, margins and gaps and starts it at its first label;
// the second Print button confirms as the first; the debug button beeps when its value is 1.
TEST_F(LabelEditorWindow, AStandardSheetSetsTheLayoutAndTheDebugButtonBeeps) {
  present = false;
  LabelDocument document;
  document.firstLabel = 5;
  for (const char* value : {"1", "0"}) {
    QzDialogAnswer debug;
    debug.hit = "bb_Debug";
    debug.values = {{"bb_Debug", VString(value)}};
    db->Responder().Push(debug);
  }
  QzDialogAnswer none;
  none.hit = "dd_StandardCode";
  none.values = {{"dd_StandardCode", VString("99")}};
  db->Responder().Push(none);
  QzDialogAnswer sheet;
  sheet.hit = "dd_StandardCode";
  sheet.values = {{"dd_StandardCode", VString("4")}};
  db->Responder().Push(sheet);
  db->Responder().PushHit("b_LabelsPrint2");
  const uint32_t beeps = vuzorere::GetBeepCount();
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(vuzorere::GetBeepCount(), beeps + 1);
  EXPECT_EQ(document.columns, 3);
  EXPECT_EQ(document.rows, 10);
  EXPECT_EQ(document.labelWidth, 189);
  EXPECT_EQ(document.labelHeight, 72);
  EXPECT_EQ(document.leftMargin, 14);
  EXPECT_EQ(document.topMargin, 36);
  EXPECT_EQ(document.horizontalGap, 9);
  EXPECT_EQ(document.firstLabel, 1);
}

// In the window, Plain clears the boxes checked before it and the next box clears Plain; the
// second Print button confirms.
TEST_F(LabelEditorWindow, PlainClearsTheOtherStyleBoxesInTheWindow) {
  LabelDocument document;
  actions.push_back([&] { Click(130, 481); });  // Bold
  actions.push_back([&] { Click(195, 481); });  // Italic
  actions.push_back([&] { Click(30, 597); });   // Plain
  actions.push_back([&] { Click(165, 597); });  // Shadow
  actions.push_back([&] { Click(410, 623); });  // the second Print button
  actions.push_back([&] { ClickPrint(); });
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(document.elements[0].style, 16);
  EXPECT_EQ(actions.size(), 1u) << "confirmed by the second Print button";
}

// The mouse over the label shows what a press would do there, over the sheet that a cell can be
// chosen.
TEST_F(LabelEditorWindow, TheCursorFollowsWhatLiesUnderTheMouse) {
  LabelDocument document;
  LabelElement frame = LabelDocument::ScratchElement();
  frame.kind = kLabelRectangle;
  // The label (255 x 113) is centred in its area of 300 x 180, whose corner is at (10, 24) in the
  // window: its frame's corner at (32, 57). The element, 50 points in, moves with it.
  frame.bounds = {50, 50, 90, 150};
  frame.selected = 1;
  document.AddElement(frame);
  // The sheet is on the layout tab (the second, from (385, 0)); the label on the first.
  struct Probe {
    sLONG tab, x, y;
    ECursor cursor;
  } probes[] = {{1, 132, 127, ECursor::Move},         // the selected element
                {1, 82, 107, ECursor::ResizeUpDown},  // its top left handle
                {1, 260, 154, ECursor::Arrow},        // the label's empty space
                {2, 385, 114, ECursor::Hand},         // the sheet's page
                {2, 321, 25, ECursor::Arrow},         // the sheet's area off the page
                {1, 132, 127, ECursor::Move}};
  std::vector<ECursor> seen;
  sLONG tab = 1;
  for (const Probe& p : probes) {
    if (p.tab != tab) actions.push_back([&, p] { Click(p.tab == 2 ? 420 : 350, 11); });
    tab = p.tab;
    actions.push_back([&, p] {
      server.InjectMouseMove(Front(), p.x, p.y);
      actions.push_front([&] { seen.push_back(server.GetCursor(Front())); });
    });
  }
  actions.push_back([&] { ClickPrint(); });
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  ASSERT_EQ(seen.size(), std::size(probes));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(int(seen[i]), int(probes[i].cursor)) << i;
}

// The tabs: the layout tab shows the sheet upright, or lying once the sheet is on its side; the
// label tab shows the label again. The sheet clicked on either page chooses the first label.
TEST_F(LabelEditorWindow, TheTabsShowTheLabelAndTheLayoutOfTheSheetsSide) {
  LabelDocument document;
  document.paper = {0, 0, 842, 595};
  document.rows = 3, document.columns = 2, document.labelWidth = 250, document.labelHeight = 250;
  document.topMargin = document.leftMargin = 20;
  sLONG uprightFirst = 0;
  actions.push_back([&] { Click(420, 11); });   // "Layout"
  actions.push_back([&] { Click(386, 77); });   // the upright sheet's second cell
  actions.push_back([&] {
    uprightFirst = document.firstLabel;
    Click(167, 423);                            // "Sheet on its side"
  });
  actions.push_back([&] { Click(350, 11); });   // "Label"
  actions.push_back([&] { Click(420, 11); });   // the layout again: the lying sheet
  actions.push_back([&] { Click(386, 77); });   // a cell of the lying sheet: its first row
  actions.push_back([&] { ClickPrint(); });
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(uprightFirst, 2);
  EXPECT_EQ(document.horizontalSheet, 1);
  EXPECT_EQ(document.firstLabel, LabelSheetCellAt(document, 130, 180, 386 - 320, 77 - 24, true));
  EXPECT_NE(document.firstLabel, 0);
}

// A style box clicked in the window goes to the selected text at once.
TEST_F(LabelEditorWindow, AStyleBoxGoesToTheSelectedTextAtOnce) {
  LabelDocument document;
  LabelElement text = TextElement("Hello", 12);
  text.kind = kLabelText;
  text.bounds = {50, 50, 70, 150};
  text.selected = 1;
  document.AddElement(text);
  uBYTE clicked = 0xFF;
  actions.push_back([&] { Click(130, 481); });  // Bold
  actions.push_back([&] {
    clicked = document.Element(1).style;
    server.InjectKey(kKeyEscape, 0);
  });
  actions.push_back([&] { ClickPrint(); });
  VString error;
  RunLabelEditor(person, document, &error);
  EXPECT_EQ(clicked, 1);
}

// The static text dragged by "DragText" onto the label becomes a text element where it is dropped.
TEST_F(LabelEditorWindow, TheTextDraggedOntoTheLabelLandsWhereItIsDropped) {
  LabelDocument document;
  actions.push_back([&] { Click(150, 224); });  // "v_Static_Text"
  actions.push_back([&] { server.InjectText("Dropped"); });
  // Alt held, as a drag out of a form object begins; the moves wait in the queue for the press.
  actions.push_back([&] {
    server.InjectMouseButton(Front(), 335, 624, 1, true, kWSModAlt);  // "DragText"
    for (int i = 1; i <= 4; ++i) server.InjectMouseMove(Front(), 335 + (150 - 335) * i / 4, 624 + (100 - 624) * i / 4);
    server.InjectMouseButton(Front(), 150, 100, 1, false, kWSModAlt);
  });
  actions.push_back([&] { ClickPrint(); });
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  ASSERT_EQ(document.GetElementCount(), 1);
  const LabelElement& text = document.Element(1);
  EXPECT_EQ(text.kind, kLabelText);
  EXPECT_EQ(std::string(text.text.begin(), text.text.end()), "Dropped");
  // The drop point in the label's area (its corner at (10, 24) in the window).
  EXPECT_EQ(text.bounds[0], 100 - 24);
  EXPECT_EQ(text.bounds[1], 150 - 10);
}

// A field dragged from the field list joins the field list it is dropped on, and makes a new one
// where nothing takes it.
TEST_F(LabelEditorWindow, AFieldDraggedOntoAFieldListJoinsItAndElsewhereMakesANewOne) {
  LabelDocument document;
  const LabelEditorServices services = MakeLabelEditorServices(person);
  const sWORD table = sWORD(db->TableNumber("Person"));
  ASSERT_TRUE(AddFieldToElement(document, 0, 50, 50, table, 1, services.fieldType(table, 1),
                                LabelDocument::ScratchElement(), 0, services));
  document.Element(1).bounds = {50, 50, 70, 150};  // at (82, 107) in the window once the label is fitted
  // From the second row of the list of fields, "city".
  auto drag = [&](sLONG x, sLONG y) {
    server.InjectMouseButton(Front(), 480, 51, 1, true, kWSModAlt);
    for (int i = 1; i <= 4; ++i) server.InjectMouseMove(Front(), 480 + (x - 480) * i / 4, 51 + (y - 51) * i / 4);
    server.InjectMouseButton(Front(), x, y, 1, false, kWSModAlt);
  };
  actions.push_back([&] { Click(480, 51); });
  actions.push_back([&] { drag(130, 117); });  // on the list
  sLONG fieldsAfterFirst = 0, elementsAfterFirst = 0;
  actions.push_back([&] {
    elementsAfterFirst = document.GetElementCount();
    fieldsAfterFirst = sLONG(document.Element(1).fields.size());
    drag(250, 160);  // in the label's empty space
  });
  actions.push_back([&] { ClickPrint(); });
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(elementsAfterFirst, 1);
  EXPECT_EQ(fieldsAfterFirst, 2);
  ASSERT_EQ(document.GetElementCount(), 2);
  EXPECT_EQ(document.Element(2).kind, kLabelFieldList);
  EXPECT_EQ(document.Element(2).fields.size(), 1u);
}

// The tool bar's cells: the last one duplicates the selection at once and gives the arrow back.
// The field chosen in the list of the table's fields is added by "b_AddField": a new field list
// first, then the selected list takes the next one on its line.
TEST_F(LabelEditorWindow, TheToolBarsCellsActAtOnceAndTheListsFieldsAreAdded) {
  LabelDocument document;
  LabelElement text = TextElement("Twice", 12);
  text.bounds = {20, 20, 40, 120};
  text.selected = 1;
  document.AddElement(text);
  // The grid of 8 by 2 cells from (175, 496), 19 by 12 each: cell 16 is the last of the second row.
  sLONG afterTool = 0;
  actions.push_back([&] { Click(317, 514); });
  actions.push_back([&] {
    afterTool = document.GetElementCount();
    SelectAllLabelElements(document, false);
    Click(480, 33);  // "name"
  });
  actions.push_back([&] { Click(530, 223); });  // "b_AddField"
  actions.push_back([&] { Click(480, 51); });   // "city"
  actions.push_back([&] { Click(530, 223); });
  actions.push_back([&] { ClickPrint(); });
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(afterTool, 2) << "the selection was duplicated";
  ASSERT_EQ(document.GetElementCount(), 3);
  const LabelElement& list = document.Element(3);
  EXPECT_EQ(list.kind, kLabelFieldList);
  const sWORD table = sWORD(db->TableNumber("Person"));
  EXPECT_EQ(list.fields, (std::vector<std::pair<sWORD, sWORD>>{{table, 1}, {table, 2}}));
}

// A form chosen as the label's layout prints each record's detail in its cell, in place of the
// elements; item 1 gives the elements back.
TEST_F(LabelEditorWindow, AFormChosenAsTheLayoutPrintsEachRecordInItsCell) {
  present = false;
  ASSERT_EQ(db->Run("For ($i;1;3)\r  Create record([Person])\r  [Person]name:=\"Card \"+String($i)\r"
                    "  Save record([Person])\rEnd for\rAll records([Person])"),
            0);
  LabelDocument document;
  document.rows = 3, document.columns = 1, document.labelWidth = 300, document.labelHeight = 100;
  LabelElement text = TextElement("Element text", 12);
  text.bounds = {10, 10, 30, 200};
  document.AddElement(text);
  QzDialogAnswer layout;
  layout.hit = "dd_LayoutLab";
  layout.values = {{"dd_LayoutLab", VString("2")}};
  db->Responder().Push(layout);
  db->Responder().PushHit("b_LabelsPrint");
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_GT(document.layoutForm, -1);
  EXPECT_EQ(LabelNameText(document.layoutFormName.data(), document.layoutFormName.size()).ToUTF8(), "Card");
  const std::string path = db->Folder() + "/cards.pdf";
  VQzPrintManager::Get()->SetDestinationPath(path);
  ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
  const std::string printed = PdfTextOutput(path, "-raw");
  for (const char* name : {"Card 1", "Card 2", "Card 3"}) EXPECT_NE(printed.find(name), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Element text"), std::string::npos) << "the form is drawn in place of the elements";
  // Back to the elements.
  layout.values = {{"dd_LayoutLab", VString("1")}};
  db->Responder().Push(layout);
  db->Responder().PushHit("b_LabelsPrint");
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(document.layoutForm, -1);
  VQzPrintManager::Get()->SetDestinationPath(std::string());
}

// The sheet's preview numbers the cells that print from the first label; those before it are
// filled and carry no number.
TEST(LabelSheetPreview, TheCellsThatPrintCarryTheirNumberFromTheFirstLabel) {
  LabelDocument document;
  document.paper = {0, 0, 400, 400};
  document.rows = 1, document.columns = 2, document.labelWidth = 200, document.labelHeight = 400;
  document.firstLabel = 2;
  std::unique_ptr<VPicture> picture(NewLabelSheetPicture(document, 404, 404));
  ASSERT_NE(picture, nullptr);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(404, 404));
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  picture->Draw(gc.Get(), VRect(0, 0, 404, 404));
  gc->EndUsingContext();
  // The picture puts the paper at (2, 2) at scale 1: cell 2's centre is at (302, 202).
  auto inked = [&](sLONG x0, sLONG y0) {
    for (sLONG y = y0 - 8; y <= y0 + 6; ++y)
      for (sLONG x = x0 - 4; x <= x0 + 6; ++x)
        if (surface->GetPixelColor(x, y).GetRed() < 100) return true;
    return false;
  };
  EXPECT_TRUE(inked(302, 202)) << "the second cell, the first label, shows 1";
  EXPECT_FALSE(inked(102, 202)) << "the cell before the first label shows no number";
  EXPECT_LT(surface->GetPixelColor(50, 50).GetRed(), 200) << "it is filled";
}
