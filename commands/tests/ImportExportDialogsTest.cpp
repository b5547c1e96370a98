// What the import and export dialogs and the query editors do with what a user types or drags:
// the delimiter notations and line-end platforms, the item pane's lengths and widths, query by
// example criteria and the order-by editor's working lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "data/IE_Field.h"
#include "data/IE_PlugIn.h"
#include "data/ImportExportChoices.h"
#include "data/OrderByEditor.h"
#include "data/QueryByExample.h"
#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "resources/VLegacyResourceFile.h"
#include "database/VQzDatabase_dialQz.h"
#include "app/base/VQzDialogResponder.h"
#include "ui/dialogs/ImportExportDelegate.h"


namespace {

using Bytes = IE_Settings::Bytes4;

std::string Shown(const Bytes& bytes, IENotation notation) { return FormatCharCodes(bytes, notation).ToUTF8(); }

TEST(ImportExportNotation, DelimitersShowAndReadBackInEachNotation) {
  const Bytes crlf{13, 10, 0, 0};
  EXPECT_EQ(Shown(crlf, kIENotationHexadecimal), "0D/0A");
  EXPECT_EQ(Shown(crlf, kIENotationDecimal), "13/10");
  EXPECT_EQ(Shown(Bytes{';', 0, 0, 0}, kIENotationCharacters), ";");
  EXPECT_EQ(Shown(Bytes{0, 0, 0, 0}, kIENotationDecimal), "");
  struct Case {
    const char* typed;
    IENotation notation;
    Bytes expected;
  } cases[] = {
      {"0d/0a", kIENotationHexadecimal, {13, 10, 0, 0}},
      {"0D0A", kIENotationHexadecimal, {10, 0, 0, 0}},  // only the last two digits count
      {"x9", kIENotationHexadecimal, {9, 0, 0, 0}},     // a non-digit shifts without adding
      {"13/10", kIENotationDecimal, {13, 10, 0, 0}},
      {"300", kIENotationDecimal, {44, 0, 0, 0}},       // modulo 256
      {"9//124", kIENotationDecimal, {9, 124, 0, 0}},
      {"1/2/3/4", kIENotationDecimal, {1, 2, 3, 0}},
      {"abcd", kIENotationCharacters, {'a', 'b', 'c', 0}},
      {"a/b", kIENotationCharacters, {'a', '/', 'b', 0}},
      {"", kIENotationCharacters, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCharCodes(nexa::VString(c.typed), c.notation), c.expected) << c.typed;
  // The settings document names the notations by meaning.
  EXPECT_EQ(NotationOfCharDisplay(1), kIENotationDecimal);
  EXPECT_EQ(NotationOfCharDisplay(2), kIENotationCharacters);
  EXPECT_EQ(NotationOfCharDisplay(3), kIENotationHexadecimal);
  for (IENotation n : {kIENotationCharacters, kIENotationDecimal, kIENotationHexadecimal})
    EXPECT_EQ(NotationOfCharDisplay(CharDisplayOfNotation(n)), n);
}

TEST(ImportExportNotation, RecordDelimitersAndPlatformsFollowEachOther) {
  EXPECT_EQ(LineEndCodeOf(Bytes{10, 0, 0, 0}), kIEPlatformUnix);
  EXPECT_EQ(LineEndCodeOf(Bytes{13, 0, 0, 0}), kIEPlatformMac);
  EXPECT_EQ(LineEndCodeOf(Bytes{13, 10, 0, 0}), kIEPlatformWindows);
  EXPECT_EQ(LineEndCodeOf(Bytes{10, 13, 0, 0}), kIEPlatformCustom);
  EXPECT_EQ(LineEndBytes(kIEPlatformAutomatic, Bytes{'|', 0, 0, 0}), (Bytes{13, 10, 0, 0}));
  EXPECT_EQ(LineEndBytes(kIEPlatformCustom, Bytes{'|', 0, 0, 0}), (Bytes{'|', 0, 0, 0}));
  EXPECT_TRUE(PlatformOffered(false, kIE_Text, kIEPlatformCustom));
  EXPECT_FALSE(PlatformOffered(false, kIE_DIF, kIEPlatformAutomatic));
  EXPECT_FALSE(PlatformOffered(true, kIE_SYLK, kIEPlatformCustom));
  EXPECT_TRUE(PlatformOffered(true, kIE_XML, kIEPlatformWindows));
  EXPECT_FALSE(PlatformOffered(false, kIE_XML, kIEPlatformWindows));
  EXPECT_TRUE(PlatformOffered(true, kIE_DBF, kIEPlatformAutomatic));
  EXPECT_FALSE(PlatformOffered(true, kIE_DBF, kIEPlatformWindows));
  bool shown = false, enabled = true;
  EncodingOffered(true, kIE_DBF, &shown, &enabled);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(enabled);
  EncodingOffered(false, kIE_XML, &shown, &enabled);
  EXPECT_FALSE(shown);
}

// A column's export text follows its kind and display format, whatever type its buffer holds;
// as alpha (the import's preview) a value is plain text without the column's format.
TEST(ImportExportColumns, ExportTextFollowsTheKindTheFormatAndTheAlphaFlag) {
  struct Case {
    uint8_t kind;
    const char* format;
    bool asAlpha;
    uint8_t cellType;
    const char* text;  // the cell's value: a text, or a number
    const char* expected;
  } cases[] = {
      {VT_STRING, "(###) ###-####", false, VT_STRING, "5551234567", "(555) 123-4567"},
      {VT_UNITEXT, "###-####", false, VT_UNITEXT, "5551234", "555-1234"},
      {VT_STRING, "(###) ###-####", true, VT_STRING, "5551234567", "5551234567"},
      {VT_FIXED_STRING, "", true, VT_STRING, "kept", "kept"},
      {VT_REAL, "###.00", false, VT_REAL, "3.5", "3.50"},
      {VT_REAL, "###.00", true, VT_REAL, "3.5", "3.5"},
      {VT_REAL, "", false, VT_LONGINT, "23", "23"},
      {VT_LONGINT, "", false, VT_REAL, "41", "41"},
      {VT_STRING, "", false, VT_LONGINT, "17", "17"},
      {VT_BOOLEAN, "Yes;No", false, VT_BOOLEAN, "1", "Yes"},
      {VT_BOOLEAN, "Yes;No", true, VT_BOOLEAN, "0", "False"},
      {VT_UNDEFINED, "", false, VT_LONGINT, "5", "5"},
      {VT_LONGINT, "", false, VT_STRING, "not a number", "not a number"},
  };
  for (const Case& c : cases) {
    IE_Field column(nullptr, c.kind, nexa::VString());
    if (*c.format) column.SetDisplayFormat(nexa::VString(c.format));
    ValueCell cell{};
    cell.type = c.cellType;
    if (c.cellType == VT_REAL) cell.u.real = std::stod(c.text);
    if (c.cellType == VT_LONGINT) cell.u.longint = std::stoi(c.text);
    if (c.cellType == VT_BOOLEAN) cell.u.boolean = uint8_t(std::stoi(c.text));
    if (c.cellType == VT_STRING || c.cellType == VT_UNITEXT) {
      column.StoreTextAt(0, nexa::VString(c.text));
    } else {
      column.TakeValueAt(0, &cell);
    }
    nexa::VString out("stale");
    column.FormatValueAt(column.GetKind(), column.GetDisplayFormat(), out, 0, c.asAlpha, false);
    EXPECT_EQ(out.ToUTF8(), c.expected) << int(c.kind) << " " << c.format << " alpha " << c.asAlpha;
    column.FormatValueAt(column.GetKind(), column.GetDisplayFormat(), out, 1, c.asAlpha, false);
    EXPECT_TRUE(out.IsEmpty()) << "a row past the buffer";
  }
}

// --- the item pane ---------------------------------------------------------------------------

// A fixed-length import pane over columns of the lengths given, with a character width of 7.
class ImportPaneTest : public ::testing::Test {
 protected:
  void Make(std::initializer_list<int> lengths) {
    settings.SetFormat(kIE_FixedText);
    for (int length : lengths) settings.AddImportColumn(0, nexa::VString(), nexa::sWORD(length));
    pane.SetFixedLengthLayout(true);
    for (size_t i = 0; i < lengths.size(); ++i) {
      pane.SelectAll(false);
      if (i > 0) pane.ClickItem(pane.GetItem(i - 1));
      pane.AddItem(nullptr, 0, nullptr);
    }
  }
  std::string Lengths() const {
    std::string out;
    for (size_t i = 0; i < pane.CountItems(); ++i) {
      const IE_ItemView* item = pane.GetItem(i);
      out += (i ? " " : "") + std::to_string(item->GetLength()) + "@" + std::to_string(item->GetX()) + "+" +
             std::to_string(item->GetWidth());
    }
    return out;
  }
  IE_Settings settings{0, true};
  IE_ImportPlugIn pane{&settings, 7.0};
};

TEST_F(ImportPaneTest, SplittingAnItemKeepsTenOrTheLargerHalf) {
  for (auto [length, expected] : {std::pair{11, "10 1"}, {10, "5 5"}, {3, "2 1"}}) {
    IE_Settings split(0, true);
    split.SetFormat(kIE_FixedText);
    split.AddImportColumn(0, nexa::VString(), nexa::sWORD(length));
    IE_ImportPlugIn one(&split, 7.0);
    one.SetFixedLengthLayout(true);
    one.AddItem(nullptr, 0, nullptr);
    ASSERT_TRUE(one.SplitItem(nullptr, 0, nullptr)) << length;
    EXPECT_EQ(std::to_string(one.GetItem(0)->GetLength()) + " " + std::to_string(one.GetItem(1)->GetLength()), expected);
    EXPECT_EQ(split.GetImportColumns().size(), 2u);
    // The new item is the only selected one and lies at its predecessor's right edge.
    EXPECT_EQ(one.GetCurrentItem(), one.GetItem(1));
    EXPECT_FALSE(one.GetItem(0)->IsSelected());
    EXPECT_EQ(one.GetItem(1)->GetX(), one.GetItem(0)->GetRight());
  }
  Make({2});
  EXPECT_EQ(pane.SplitItem(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(Lengths(), "2@0+22");
}

TEST_F(ImportPaneTest, DraggingABoundaryMovesLengthsBetweenNeighbours) {
  Make({5, 5});
  EXPECT_EQ(Lengths(), "5@0+43 5@43+43");
  IE_ImportFxFrameDragger drag(&pane, pane.GetItem(0));
  drag.Move(21);
  EXPECT_EQ(Lengths(), "8@0+64 2@64+22");
  // On until the second would be one character wide or less: it collapses, and goes at the end.
  drag.Move(8);
  EXPECT_EQ(Lengths(), "10@0+78 0@78+0");
  drag.End();
  EXPECT_EQ(Lengths(), "10@0+78");
  EXPECT_EQ(settings.GetImportColumns().size(), 1u);
}

TEST_F(ImportPaneTest, TypedLengthsRemoveSplitOrAreRefused) {
  Make({10});
  IE_ItemView* last = pane.GetItem(0);
  EXPECT_TRUE(pane.LengthTyped(last, 4));
  EXPECT_EQ(Lengths(), "4@0+36 6@36+50");
  EXPECT_EQ(pane.GetItem(0)->GetLengthBoxText().ToUTF8(), "4");
  EXPECT_EQ(pane.GetItem(1)->GetLengthBoxWidth(), 15);
  // Not less than the two lengths together: refused, the box shows the length again.
  EXPECT_FALSE(pane.LengthTyped(pane.GetItem(0), 10));
  EXPECT_EQ(Lengths(), "4@0+36 6@36+50");
  EXPECT_TRUE(pane.LengthTyped(pane.GetItem(0), 7));
  EXPECT_EQ(Lengths(), "7@0+57 3@57+29");
  // 0 removes the item; its length goes to its neighbour; the last one is never removed.
  pane.LengthTyped(pane.GetItem(0), 0);
  EXPECT_EQ(Lengths(), "10@0+78");
  pane.LengthTyped(pane.GetItem(0), 0);
  EXPECT_EQ(pane.CountItems(), 1u);
}

TEST(ExportPaneTest, FixedLengthsFollowTheDraggedWidthAndPlainItemsKeep25Pixels) {
  IE_Settings settings(0, false);
  settings.SetFormat(kIE_FixedText);
  IE_ExportPlugIn pane(&settings, 7.0);
  pane.SetFixedLengthLayout(true);
  const nexa::VString name("vName");
  ASSERT_TRUE(pane.AddItem(nullptr, 0, &name));
  ASSERT_TRUE(pane.AddItem(nullptr, 0, &name));
  EXPECT_EQ(settings.GetExportColumns().size(), 2u);
  EXPECT_EQ(pane.GetFirstItem()->GetLengthCommand(), 1000);
  EXPECT_EQ(pane.GetItem(1)->GetLengthCommand(), 1001);
  pane.LengthTyped(pane.GetItem(0), 10);
  EXPECT_EQ(pane.GetItem(0)->GetWidth(), 78);
  {
    IE_ExportFxFrameDragger drag(&pane, pane.GetItem(0));
    drag.Move(20);
    drag.End();
  }
  EXPECT_EQ(pane.GetItem(0)->GetLength(), 12);
  EXPECT_EQ(pane.GetItem(0)->GetWidth(), 92);
  EXPECT_EQ(pane.GetItem(1)->GetX(), 92);
  EXPECT_EQ(settings.GetExportColumns()[0]->GetWidth(), 12);

  // Plain layout: a 100-pixel item dragged 90 left is 25 with 15 pending; 10 back changes
  // nothing; 6 more make it 26.
  pane.SetFixedLengthLayout(false);
  pane.GetItem(0)->SetWidth(100);
  IE_SplitFrameDragger plain(&pane, pane.GetItem(0));
  plain.Move(-90);
  EXPECT_EQ(pane.GetItem(0)->GetWidth(), 25);
  EXPECT_EQ(plain.GetPending(), -15);
  plain.Move(10);
  EXPECT_EQ(pane.GetItem(0)->GetWidth(), 25);
  plain.Move(6);
  EXPECT_EQ(pane.GetItem(0)->GetWidth(), 26);
  EXPECT_EQ(pane.GetItem(1)->GetX(), 26);

  // Removing an item takes its column out of the export list; all items gone, the boxes are
  // numbered from 1000 again.
  pane.ClickItem(pane.GetItem(0));
  pane.RemoveSelectedItems();
  EXPECT_EQ(settings.GetExportColumns().size(), 1u);
  EXPECT_EQ(pane.GetItem(0)->GetX(), 0);
  pane.RemoveAllItems();
  EXPECT_TRUE(settings.GetExportColumns().empty());
  pane.SetFixedLengthLayout(true);
  pane.AddItem(nullptr, 0, &name);
  EXPECT_EQ(pane.GetFirstItem()->GetLengthCommand(), 1000);
}

TEST(ExportPaneTest, ShiftClicksSelectARangeEndingOnTheClickedItem) {
  IE_Settings settings(0, false);
  IE_ExportPlugIn pane(&settings, 7.0);
  const nexa::VString name("v");
  for (int i = 0; i < 4; ++i) pane.AddItem(nullptr, 0, &name);
  pane.SelectAll(false);
  pane.ExtendSelection(pane.GetItem(2));  // no anchor yet
  EXPECT_TRUE(pane.GetItem(2)->IsSelected());
  EXPECT_EQ(pane.GetCurrentItem(), pane.GetItem(2));
  pane.ClickItem(pane.GetItem(3));
  pane.ExtendSelection(pane.GetItem(1));
  EXPECT_FALSE(pane.GetItem(0)->IsSelected());
  EXPECT_TRUE(pane.GetItem(1)->IsSelected() && pane.GetItem(2)->IsSelected() && pane.GetItem(3)->IsSelected());
  EXPECT_EQ(pane.GetCurrentItem(), pane.GetItem(3));
}

// The value-format pop-ups follow the selected items: enabled for the groups they hold, showing
// the format the group shares, and a choice reaches only the columns of its group.
TEST(ImportExportFormats, PopupsShowWhatTheSelectedItemsShareAndChangeOnlyTheirGroup) {
  const char* structure = R"(<base name="Formats" uuid="5A1E0C0DE000000000000000000D0E03">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="nick" type="10"
    limiting_length="20"/><field name="score" type="6"/><field name="born" type="8"/><field name="member"
    type="1"/></table></base>)";
  DatabaseCommandRunner db(structure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VDBQzTableProxy* person = db.Table(1)->GetTableProxy();
  IE_Settings settings(1, false);
  ASSERT_TRUE(settings.CreateEngine(db.LanguageContext()));
  IE_ExportPlugIn pane(&settings, 7.0);
  for (nexa::sWORD field = 1; field <= 5; ++field) ASSERT_TRUE(pane.AddItem(person, field, nullptr)) << field;
  auto column = [&](size_t i) { return pane.GetItem(i)->GetColumn(); };
  column(0)->SetDisplayFormat(nexa::VString("A"));
  column(1)->SetDisplayFormat(nexa::VString("B"));
  // The last item added is the only one selected: a boolean.
  IE_FormatPopupState state = pane.GetFormatPopupState();
  EXPECT_EQ(state.enabled, (std::array<bool, 5>{false, false, true, false, false}));
  pane.SelectAll(true);
  state = pane.GetFormatPopupState();
  EXPECT_EQ(state.enabled, (std::array<bool, 5>{true, true, true, true, false}));
  EXPECT_EQ(state.commonText[size_t(IE_FormatPopup::Alpha)].ToUTF8(), "");  // "A" and "B" differ
  pane.ApplyFormatFromPopup(IE_FormatPopup::Date, 4, nexa::VString("Long"));
  pane.ApplyFormatFromPopup(IE_FormatPopup::Numeric, 2, nexa::VString("###,##0.00"));
  pane.ApplyFormatFromPopup(IE_FormatPopup::Boolean, 1, nexa::VString("Yes;No"));
  EXPECT_EQ(column(3)->GetFormatNumber(), 4);
  EXPECT_EQ(column(2)->GetDisplayFormat().ToUTF8(), "###,##0.00");
  EXPECT_EQ(column(4)->GetDisplayFormat().ToUTF8(), "Yes;No");
  // The alpha columns kept theirs.
  EXPECT_EQ(column(0)->GetDisplayFormat().ToUTF8(), "A");
  EXPECT_EQ(column(0)->GetFormatNumber(), 0);
  pane.ApplyFormatFromPopup(IE_FormatPopup::Alpha, 1, nexa::VString("(###) ###-####"));
  state = pane.GetFormatPopupState();
  EXPECT_EQ(state.commonText[size_t(IE_FormatPopup::Alpha)].ToUTF8(), "(###) ###-####");
  EXPECT_EQ(state.commonNumber[size_t(IE_FormatPopup::Date)], 4);
  // A choice in a group no selected item belongs to changes nothing.
  pane.ClickItem(pane.GetItem(0));
  pane.ApplyFormatFromPopup(IE_FormatPopup::Date, 7, nexa::VString());
  EXPECT_EQ(column(3)->GetFormatNumber(), 4);
  // XML writes texts, numbers and booleans its own way: only dates and times keep a pop-up.
  IE_Settings xml(1, false);
  xml.SetFormat(kIE_XML);
  ASSERT_TRUE(xml.CreateEngine(db.LanguageContext()));
  IE_ExportPlugIn xmlPane(&xml, 7.0);
  for (nexa::sWORD field = 1; field <= 5; ++field) xmlPane.AddItem(person, field, nullptr);
  xmlPane.SelectAll(true);
  EXPECT_EQ(xmlPane.GetFormatPopupState().enabled, (std::array<bool, 5>{false, false, false, true, false}));

  // Import: the boolean pop-up only, for an item bound to a boolean field whatever the file's
  // column holds.
  IE_Settings in(1, true);
  ASSERT_TRUE(in.CreateEngine(db.LanguageContext()));
  in.AddImportColumn(0, nexa::VString("a"), 10);
  in.AddImportColumn(0, nexa::VString("b"), 10);
  IE_ImportPlugIn importPane(&in, 7.0);
  importPane.AddItem(person, 1, nullptr);
  importPane.AddItem(person, 5, nullptr);
  importPane.SelectAll(true);
  EXPECT_EQ(importPane.GetFormatPopupState().enabled, (std::array<bool, 5>{false, false, true, false, false}));
  importPane.ApplyFormatFromPopup(IE_FormatPopup::Alpha, 1, nexa::VString("###"));
  importPane.ApplyFormatFromPopup(IE_FormatPopup::Boolean, 1, nexa::VString("Yes;No"));
  EXPECT_EQ(in.GetImportColumns()[0]->GetDisplayFormat().ToUTF8(), "");
  EXPECT_EQ(in.GetImportColumns()[1]->GetDisplayFormat().ToUTF8(), "Yes;No");
}

// An export item's own format menu: for texts and numbers a "no format" entry and a separator
// come before the pop-up's elements; booleans, dates and times list the elements from entry 1.
TEST(ImportExportFormats, TheRightClickMenuEntryChosenBecomesTheColumnsFormat) {
  const std::vector<nexa::VString> elements{nexa::VString("E1"), nexa::VString("E2"), nexa::VString("E3")};
  struct Case {
    IE_FormatPopup popup;
    nexa::sLONG entry;
    bool applied;
    const char* text;  // the column's format afterwards
    nexa::sWORD number;
  } cases[] = {
      {IE_FormatPopup::Alpha, 1, true, "", 0},      // no format
      {IE_FormatPopup::Alpha, 2, true, "", 0},      // the separator
      {IE_FormatPopup::Alpha, 3, true, "E1", 0},
      {IE_FormatPopup::Alpha, 5, true, "E3", 0},
      {IE_FormatPopup::Alpha, 6, false, "old", 0},  // past the elements
      {IE_FormatPopup::Numeric, 4, true, "E2", 0},
      {IE_FormatPopup::Boolean, 1, true, "E1", 0},
      {IE_FormatPopup::Boolean, 3, true, "E3", 0},
      {IE_FormatPopup::Boolean, 4, false, "old", 0},
      {IE_FormatPopup::Date, 2, true, "", 2},
      {IE_FormatPopup::Time, 3, true, "", 3},
      {IE_FormatPopup::Time, 4, false, "old", 0},
      {IE_FormatPopup::Date, 0, false, "old", 0},  // the menu dismissed
  };
  for (const Case& c : cases) {
    IE_Settings settings(0, false);
    IE_ExportPlugIn pane(&settings, 7.0);
    const nexa::VString name("v");
    IE_Field* column = pane.AddItem(nullptr, 0, &name);
    ASSERT_TRUE(column);
    column->SetDisplayFormat(nexa::VString("old"));
    EXPECT_EQ(ApplyFormatMenuEntry(*column, c.popup, c.entry, elements), c.applied) << int(c.popup) << " " << c.entry;
    EXPECT_EQ(column->GetDisplayFormat().ToUTF8(), c.text) << int(c.popup) << " " << c.entry;
    EXPECT_EQ(column->GetFormatNumber(), c.number) << int(c.popup) << " " << c.entry;
  }
}

// Leaving XML for text, the pictures and BLOBs a text cannot hold go; the other items stay.
TEST(ImportExportFormats, PicturesAndBlobsLeaveWithTheFormatsThatCarryThem) {
  const char* structure = R"(<base name="Binaries" uuid="5A1E0C0DE000000000000000000D0E04">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="photo" type="12"/>
    <field name="data" type="18"/><field name="born" type="8"/></table></base>)";
  DatabaseCommandRunner db(structure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VDBQzTableProxy* person = db.Table(1)->GetTableProxy();
  IE_Settings settings(1, false);
  settings.SetFormat(kIE_XML);
  ASSERT_TRUE(settings.CreateEngine(db.LanguageContext()));
  IE_ExportPlugIn pane(&settings, 7.0);
  for (nexa::sWORD field = 1; field <= 4; ++field) ASSERT_TRUE(pane.AddItem(person, field, nullptr)) << field;
  pane.RemoveUnexportableItems();
  ASSERT_EQ(pane.CountItems(), 2u);
  EXPECT_TRUE(pane.GetItem(0)->GetItem().Is(person, 1));
  EXPECT_TRUE(pane.GetItem(1)->GetItem().Is(person, 4));
  EXPECT_EQ(settings.GetExportColumns().size(), 2u);
}

// The dialogs' page maps as the program ships them: a count byte, then per tab the item of its
// text in string list 432, its icon offset and the page it shows.
TEST(ImportExportPageMaps, EachFormatsTabsShowItsPages) {
  nexa::VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/ImportExport.rsrc", file), 0);
  constexpr nexa::OsType kPageMap = 0x784D4150;  // xMAP
  std::vector<nexa::sLONG> ids = file->GetResourceIDs(kPageMap);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<nexa::sLONG>{431, 432, 433, 434, 435, 436, 437, 438, 439}));
  struct Case {
    nexa::sLONG id;
    std::vector<nexa::uBYTE> bytes;
  } cases[] = {{431, {3, 1, 1, 1, 2, 2, 2, 3, 3, 3}},  // text import: fields, options, delimiters
               {433, {2, 1, 1, 1, 2, 2, 2}},           // DIF, SYLK, dBASE: no delimiters
               {437, {1, 1, 1, 1}},                    // the transfer file: its one page
               {438, {3, 1, 1, 1, 2, 2, 2, 4, 4, 5}},  // XML export: the XML page is page 5
               {439, {3, 1, 1, 1, 2, 2, 2, 4, 4, 5}}};
  for (const Case& c : cases) {
    std::vector<nexa::uBYTE> bytes;
    ASSERT_TRUE(file->GetResource(kPageMap, c.id, bytes)) << c.id;
    EXPECT_EQ(bytes, c.bytes) << c.id;
  }
}

// --- query by example and the order-by editor ------------------------------------------------

const char* const kQBEStructure = R"(<base name="Qbe" uuid="5A1E0C0DE000000000000000000D0E02">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="age" type="4"/>
    <field name="member" type="1"/><field name="photo" type="12"/></table>
</base>)";

TEST(QueryByExample, TypedSignsChooseTheComparisonAndAFailureKeepsTheLinesBefore) {
  DatabaseCommandRunner db(kQBEStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VDBQzTableProxy* person = db.Table(1)->GetTableProxy();
  for (auto [typed, comparison, rest] : {std::tuple{">=10", 4, "10"}, {">10", 3, "10"}, {"<=1", 6, "1"}, {"<1", 5, "1"},
                                         {"#x", 2, "x"}, {"=word", 1, "word"}, {"word", 1, "word"}}) {
    nexa::VString text(typed);
    EXPECT_EQ(TakeQueryByExampleComparison(text), comparison) << typed;
    EXPECT_EQ(text.ToUTF8(), rest) << typed;
  }
  std::vector<QueryByExampleEntry> entries(4);
  for (auto& entry : entries) entry.table = person;
  entries[0].field = 2, entries[0].text = nexa::VString(">=10");
  entries[1].field = 1;  // left empty
  entries[2].field = 3, entries[2].boolean = true, entries[2].state = 2;  // not set
  entries[3].field = 1, entries[3].text = nexa::VString("Ada");
  VQueryLines lines;
  ASSERT_TRUE(CollectQueryByExampleLines(entries, lines));
  ASSERT_EQ(lines.CountLines(), 2);
  nexa::sWORD field = 0;
  nexa::sLONG comparison = 0, conjunction = -1;
  nexa::DBQzValue value;
  lines.GetLine(1, nullptr, &field, &comparison, &conjunction, &value);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(comparison, 4);
  EXPECT_EQ(conjunction, 0);
  nexa::DBQzValue ten;
  nexa::DBQzValue::String(nexa::VString("10")).ConvertTo(nexa::DB_LONG, ten);
  EXPECT_TRUE(value == ten);
  lines.GetLine(2, nullptr, &field, &comparison, &conjunction, &value);
  EXPECT_EQ(conjunction, 1);

  std::vector<QueryByExampleEntry> bad(2);
  for (auto& entry : bad) entry.table = person;
  bad[0].field = 3, bad[0].boolean = true, bad[0].state = 1;
  bad[1].field = 4, bad[1].text = nexa::VString("not a picture");
  EXPECT_FALSE(CollectQueryByExampleLines(bad, lines));
  EXPECT_EQ(lines.CountLines(), 3);
}

TEST(OrderByEditorLines, AFieldIsAddedOnceAndTheCallersLinesWaitForAcceptance) {
  DatabaseCommandRunner db(kQBEStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VDBQzTableProxy* person = db.Table(1)->GetTableProxy();
  VSortLines callers;
  callers.AddField(person, 2, 0, 1);
  ATriArray array(person, callers);
  EXPECT_TRUE(array.AddFieldLine(person, 1, 0));
  EXPECT_FALSE(array.AddFieldLine(person, 1, 0));
  EXPECT_FALSE(array.AddFieldLine(person, 2, 1));
  EXPECT_FALSE(array.AddFieldLine(person, 4, 0));  // a picture is not sorted
  ASSERT_EQ(array.GetLines().CountLines(), 2);
  EXPECT_EQ(callers.CountLines(), 1);
  EXPECT_TRUE(array.ToggleDirection(2));
  nexa::uBYTE direction = 9;
  array.GetLines().GetDirection(2, &direction);
  EXPECT_EQ(direction, 0);
  array.MoveLine(2, 1);
  nexa::sWORD field = 0;
  array.GetLines().GetLine(1, nullptr, &field, nullptr, &direction, nullptr);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(direction, 0);
  // Only a click in the rightmost 16 units of a row toggles.
  EXPECT_TRUE(ClickTogglesSortDirection(190, 200));
  EXPECT_TRUE(ClickTogglesSortDirection(184, 200));
  EXPECT_FALSE(ClickTogglesSortDirection(183, 200));
}

// The import of the menus asks for its file first: with that choice cancelled no dialog shows,
// nothing is imported and the path stays empty. (The dialog itself is played by the sample's
// event script.)
TEST(ImportExportDialogs, WithTheFileChoiceCancelledNoDialogShows) {
  DatabaseCommandRunner db(kQBEStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  nexa::VRefPtr<VQzDatabase_dialQz> dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
  ASSERT_TRUE(dialogs);
  SetDialogDatabase(dialogs.Get());
  // Nobody answers the file dialog: it ends cancelled.
  nexa::VString path("kept");
  EXPECT_FALSE(ImportData(db.LanguageContext(), std::string(), nullptr, true, path));
  SetDialogDatabase(nullptr);
  EXPECT_TRUE(path.IsEmpty());
  ASSERT_EQ(db.Responder().GetRequests().size(), 1u);
  EXPECT_EQ(db.Responder().GetRequests()[0].form, "file_dialog");
  ASSERT_EQ(db.Run("vCount:=Records in table([Person])"), 0);
  EXPECT_EQ(db.Number("vCount"), 0);
}

TEST(ImportExportDialogs, ColumnsSuitFieldsByKind) {
  struct Case {
    uint8_t field, column;
    bool suits;
  } cases[] = {{0, 0, true}, {2, 0, true}, {9, 1, true}, {1, 1, true}, {0, 1, false}, {8, 9, true},
               {25, 8, true}, {1, 9, false}, {4, 4, true}, {4, 0, false}, {6, 0, false}, {33, 33, true}};
  for (const Case& c : cases)
    EXPECT_EQ(IsFieldKindSuitedToColumn(c.field, c.column), c.suits) << int(c.field) << " " << int(c.column);
}

}  // namespace
