// The quick report file: the bytes a document is written as, built here by hand from the file's
// layout in either byte order, read back the same; the codes of a file that is not one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/compat/IFFFile.h"
#include "platform/fundus/VPtrStream.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_FileOutput.h"
#include "reports/CQR_HTML_Output.h"
#include "reports/VQzPrintManager.h"
#include "resources/VLegacyConversions.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

// Fields in one byte order; groups and chunks sized from what they hold.
struct Qrf {
  bool big;
  Bytes b;
  Qrf& tag(const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uBYTE(t[big ? i : 3 - i]));
    return *this;
  }
  Qrf& l(uLONG v) {
    for (int i = 0; i < 4; ++i) b.push_back(uBYTE(v >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  Qrf& w(uWORD v) {
    for (int i = 0; i < 2; ++i) b.push_back(uBYTE(v >> (big ? 8 - 8 * i : 8 * i)));
    return *this;
  }
  Qrf& c(uBYTE v) {
    b.push_back(v);
    return *this;
  }
  Qrf& s(const std::u16string& text) {
    l(uLONG(2 * text.size())).l(2);
    for (char16_t unit : text) w(unit);
    return *this;
  }
  Qrf& raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Qrf make() const { return Qrf{big, {}}; }
  Qrf& chunk(const char* id, const Qrf& data) {
    tag(id).l(uLONG(data.b.size())).raw(data.b);
    if (data.b.size() & 1) c(0);
    return *this;
  }
  Qrf& form(const char* type, const Qrf& inside) {
    // Sized at once, then written into: GCC 12 optimising takes the copy after the tag for one past
    // its end (-Warray-bounds), which cannot happen.
    Qrf data{big, Bytes(4 + inside.b.size())};
    for (int i = 0; i < 4; ++i) data.b[size_t(i)] = uBYTE(type[big ? i : 3 - i]);
    std::copy(inside.b.begin(), inside.b.end(), data.b.begin() + 4);
    return chunk("FORM", data);
  }
  // A font record: colour, number, size, justification, style, name, two more colours.
  Qrf font(uLONG color, uWORD number, uWORD size, uWORD justification, uWORD style, const std::u16string& name,
           uLONG back = 0xFFFFFF, uLONG alternate = 0xFFFFFFFF) const {
    Qrf f = make();
    f.l(color).w(number).w(size).w(justification).w(style).s(name).l(back).l(alternate);
    return f;
  }
  Qrf borders(uBYTE leftThickness = 0, uLONG leftColor = 0) const {
    Qrf f = make();
    f.c(leftThickness).l(leftColor);
    for (int i = 0; i < 5; ++i) f.c(0).l(0);
    return f;
  }
  Qrf band(uWORD height, const std::u16string (&texts)[3]) const {
    Qrf f = make();
    f.chunk("Heit", make().w(height));
    Qrf strings = make();
    for (const auto& text : texts) strings.s(text);
    f.chunk("Strs", strings);
    f.chunk("Font", font(0, 1, 12, 0, 0, u""));
    return f;
  }
  // The application's print settings as a "PRNT" chunk holds them, in this order.
  Qrf print() const {
    std::vector<uBYTE> record;
    PrintRecordToBuffer(VQzPrintManager::GetPrintRecord(), record);
    if (big) SwapPrintRecordBytes(record.data());
    return make().raw(record);
  }
  Bytes file(const Qrf& report) const {
    Qrf all = make();
    all.c(0x80).c(0x1A).c(0x00).c(0x02).form("REPT", report);
    return all.b;
  }
};

const std::u16string kNoTexts[3] = {u"", u"", u""};

// A list report without columns nor sorts, to the printer.
Bytes EmptyReport(bool big) {
  const Qrf f{big, {}};
  Qrf r = f.make();
  r.chunk("Vers", f.make().l(0x00010000)).chunk("Mrgn", f.make().l(0).l(0).l(0).l(0));
  r.form("Head", f.band(0, kNoTexts)).form("Futr", f.band(0, kNoTexts));
  r.chunk("Info", f.make().l(0).l(0).l(1).c(0)).chunk("Outp", f.make().l(2500)).chunk("PRNT", f.print());
  return f.file(r);
}

// Sorted on its one column (field 1), a break line "Total #" with the sum in a bold Helvetica
// 10 with a blue left border, a header of 20 with three texts, to an HTML file with a template.
Bytes SortedReport(bool big) {
  const Qrf f{big, {}};
  Qrf r = f.make();
  r.chunk("Vers", f.make().l(0x00010000)).chunk("Mrgn", f.make().l(10).l(20).l(30).l(40));
  const std::u16string texts[3] = {u"L", u"C", u"R"};
  r.form("Head", f.band(20, texts)).form("Futr", f.band(0, kNoTexts));
  r.chunk("Info", f.make().l(0).l(0).l(2).c(1)).chunk("Sort", f.make().w(1));
  Qrf column = f.make();
  column.chunk("Tfon", f.font(0, 1, 12, 0, 0, u"")).chunk("Lfon", f.font(0, 1, 12, 0, 0, u""));
  column.chunk("Info", f.make().w(0).c(1).c(0).c(1).c(0).s(u"Name").s(u"").c(0).c(0));
  Qrf inner = f.make();
  inner.chunk("Font", f.font(0x0000FF, 21, 10, 11, 1, u"Helvetica"))
      .chunk("Info", f.make().s(u"Total #").w(1).c(0).w(0))
      .chunk("Brdr", f.borders(2, 0xFF0000));
  column.form("Brek", inner);
  Qrf total = f.make();
  total.chunk("Font", f.font(0, 1, 12, 0, 0, u"")).chunk("Info", f.make().s(u"").w(0).c(0).w(0)).chunk("Brdr", f.borders());
  column.form("Brek", total);
  column.chunk("Fild", f.make().l(0).l(1).l(0)).chunk("TBrd", f.borders()).chunk("Brdr", f.borders());
  r.form("Col ", column);
  r.chunk("Outp", f.make().l(2504).s(u"<p>")).chunk("PRNT", f.print());
  return f.file(r);
}

Bytes Written(const CQR_Document& document) {
  VPtrStream stream;
  EXPECT_EQ(document.WriteToStream(&stream), 0);
  const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  return p ? Bytes(p, p + stream.GetDataSize()) : Bytes();
}

sLONG Read(CQR_Document& document, const Bytes& bytes) {
  VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
  return document.ReadFromStream(&stream);
}

void MakeSorted(CQR_Document& d) {
  CQR_Column column;
  column.title = VString("Name");
  column.field = 1;
  column.data = VString("name");
  d.GetColumns().push_back(column);
  CQR_ReportLayout& layout = d.GetLayout();
  layout.sortLevels = {1};
  layout.levelValues = {0};
  layout.margins[0] = 10, layout.margins[1] = 20, layout.margins[2] = 30, layout.margins[3] = 40;
  layout.withFrame = 1;
  layout.header.height = 20;
  layout.header.texts[0] = VString("L"), layout.header.texts[1] = VString("C"), layout.header.texts[2] = VString("R");
  layout.cells[{1, 1}] = CQR_Cell{VString("Total #"), 1};
  CQR_FontInfo style;
  style.font = 21;
  style.fontName = VString("Helvetica");
  style.size = 10;
  style.style = 1;
  style.colors[0] = 0x0000FF;
  style.alignment = 11;
  layout.styles[{1, 1}] = style;
  layout.lines[{1, 1}][0] = CQR_Line{2, 0xFF0000};
  d.SetOutput(std::make_unique<CQR_HTML_Output>(&d, std::string(), VString("<p>")));
}

TEST(QuickReportFile, AnEmptyReportIsWrittenAsTheLayoutSays) {
  CQR_Document document(nullptr, nullptr);
  EXPECT_EQ(Written(document), EmptyReport(false));
  CQR_Document back(nullptr, nullptr);
  ASSERT_EQ(Read(back, EmptyReport(false)), 0);
  EXPECT_TRUE(back.GetColumns().empty());
  EXPECT_EQ(back.GetOutput()->GetCommandNumber(), 2500);
  EXPECT_EQ(Written(back), EmptyReport(false));
}

TEST(QuickReportFile, ASortedReportIsWrittenAsTheLayoutSaysAndItsBigEndianTwinReadsTheSame) {
  CQR_Document document(nullptr, nullptr);
  MakeSorted(document);
  const Bytes little = SortedReport(false);
  EXPECT_EQ(Written(document), little);
  for (const bool big : {false, true}) {
    CQR_Document back(nullptr, nullptr);
    ASSERT_EQ(Read(back, SortedReport(big)), 0) << big;
    ASSERT_EQ(back.GetColumns().size(), 1u);
    EXPECT_EQ(back.GetColumns()[0].title.ToUTF8(), "Name");
    EXPECT_EQ(back.GetColumns()[0].field, 1);
    EXPECT_EQ(back.GetLayout().sortLevels, std::vector<sLONG>({1}));
    EXPECT_EQ(back.GetLayout().cells.at({1, 1}).text.ToUTF8(), "Total #");
    EXPECT_EQ(back.GetLayout().styles.at({1, 1}).fontName.ToUTF8(), "Helvetica");
    EXPECT_EQ(back.GetLayout().styles.at({1, 1}).font, 21);
    EXPECT_EQ(back.GetLayout().lines.at({1, 1})[0].color, 0xFF0000);
    EXPECT_EQ(back.GetLayout().header.texts[2].ToUTF8(), "R");
    EXPECT_EQ(back.GetLayout().margins[3], 40);
    auto* html = dynamic_cast<CQR_HTML_Output*>(back.GetOutput());
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->GetTemplate().ToUTF8(), "<p>");
    // Read in either order, it writes as this machine writes.
    EXPECT_EQ(Written(back), little) << big;
  }
}

// A style in one of the two standard fonts, named as this system names it (the older flat form
// gives font 0 that name), keeps its number when the report is saved and read again.
TEST(QuickReportFile, TheStandardFontsKeepTheirNumbersThroughAFile) {
  for (const sWORD number : {sWORD(0), sWORD(1)}) {
    SCOPED_TRACE(number);
    CQR_Document document(nullptr, nullptr);
    MakeSorted(document);
    CQR_FontInfo& style = document.GetLayout().styles[{1, 1}];
    style.font = number;
    GetFontName(number, style.fontName);
    ASSERT_FALSE(style.fontName.IsEmpty());
    CQR_Document back(nullptr, nullptr);
    ASSERT_EQ(Read(back, Written(document)), 0);
    EXPECT_EQ(back.GetLayout().styles.at({1, 1}).font, number);
    EXPECT_EQ(back.GetLayout().styles.at({1, 1}).fontName.ToUTF8(), style.fontName.ToUTF8());
  }
}

// A column's field number reads back as written, whatever 16-bit number it is.
TEST(QuickReportFile, AColumnsFieldNumberReadsBackAsWritten) {
  for (const sLONG field : {sLONG(1), sLONG(32767), sLONG(65535)}) {
    SCOPED_TRACE(field);
    CQR_Document document(nullptr, nullptr);
    MakeSorted(document);
    document.GetColumns()[0].field = field;
    const Bytes written = Written(document);
    CQR_Document back(nullptr, nullptr);
    ASSERT_EQ(Read(back, written), 0);
    ASSERT_EQ(back.GetColumns().size(), 1u);
    EXPECT_EQ(back.GetColumns()[0].field, field);
    EXPECT_EQ(Written(back), written);
  }
}

// The print settings go with the report and come back with it, in either byte order, on the
// printer chosen now; bytes that are no print record change nothing.
TEST(QuickReportFile, ThePrintSettingsComeBackWithTheReport) {
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  const sWORD copies = vuzorere::PrReadWord(record, vuzorere::kPrCopies);
  vuzorere::PrWriteWord(record, vuzorere::kPrCopies, 3);
  const Bytes little = EmptyReport(false), big = EmptyReport(true);
  CQR_Document document(nullptr, nullptr);
  EXPECT_EQ(Written(document), little);
  for (const Bytes& file : {little, big}) {
    vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrCopies, 1);
    CQR_Document back(nullptr, nullptr);
    ASSERT_EQ(Read(back, file), 0);
    EXPECT_EQ(vuzorere::PrReadWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrCopies), 3) << (&file == &big);
  }
  // Only the first of two is taken; one of another size is none.
  const Qrf f{false, {}};
  Qrf r = f.make();
  r.chunk("Info", f.make().l(0).l(0).l(1).c(0)).chunk("PRNT", f.make().l(7)).chunk("PRNT", f.print());
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrCopies, 2);
  CQR_Document other(nullptr, nullptr);
  ASSERT_EQ(Read(other, f.file(r)), 0);
  EXPECT_EQ(vuzorere::PrReadWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrCopies), 2);
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrCopies, copies);
}

// The break spacing of each sort level is kept on the level's break line of every column.
TEST(QuickReportFile, TheBreakSpacingOfALevelIsKeptOnItsBreakLines) {
  CQR_Document document(nullptr, nullptr);
  MakeSorted(document);
  document.GetLayout().levelValues = {-50};
  const Bytes written = Written(document);
  const Qrf f{false, {}};
  const Qrf info = f.make().chunk("Info", f.make().s(u"Total #").w(1).c(0).w(uWORD(-50)));
  EXPECT_NE(std::search(written.begin(), written.end(), info.b.begin(), info.b.end()), written.end());
  CQR_Document back(nullptr, nullptr);
  ASSERT_EQ(Read(back, written), 0);
  EXPECT_EQ(back.GetLayout().levelValues, std::vector<sWORD>({-50}));
  EXPECT_EQ(back.GetBreakSpacing(0), -50);
  EXPECT_EQ(back.GetBreakSpacing(1), 0) << "the grand total has none";
  // From the break line alone, as another writer leaves it; the first column's is the level's.
  Qrf r = f.make();
  r.chunk("Info", f.make().l(0).l(0).l(2).c(0)).chunk("Sort", f.make().w(2));
  for (const sWORD spacing : {sWORD(32000), sWORD(12)}) {
    Qrf column = f.make();
    column.form("Brek", f.make().chunk("Info", f.make().s(u"").w(1).c(0).w(uWORD(spacing))));
    column.form("Brek", f.make().chunk("Info", f.make().s(u"").w(0).c(0).w(7)));
    r.form("Col ", column);
  }
  CQR_Document other(nullptr, nullptr);
  ASSERT_EQ(Read(other, f.file(r)), 0);
  EXPECT_EQ(other.GetLayout().levelValues, std::vector<sWORD>({32000}));
}

// A record of the older flat layout: big-endian fields at their offsets.
struct Flat {
  Bytes b;
  explicit Flat(size_t size) : b(size, 0) {}
  Flat& w(size_t at, uWORD v) {
    b[at] = uBYTE(v >> 8), b[at + 1] = uBYTE(v);
    return *this;
  }
  Flat& c(size_t at, uBYTE v) {
    b[at] = v;
    return *this;
  }
  Flat& p(size_t at, const std::string& text) {
    b[at] = uBYTE(text.size());
    std::copy(text.begin(), text.end(), b.begin() + long(at) + 1);
    return *this;
  }
};

// A report of the older flat layout, of version 0 (columns of 174 bytes, no prefix) or 1 (after
// the prefix, columns of 194 bytes): a field column sorted, with a subtotal and a count, and a
// formula column whose tokens are skipped.
Bytes FlatReport(int version) {
  Flat header(834);
  header.w(0, 30).w(2, 20).w(4, 5).w(6, 6).w(10, 21).w(12, 14).c(18, 1).c(20, 1).w(22, 0xFFFF).w(28, 2);
  header.p(114, "Left").p(196, "Mid").p(360, "Foot");
  header.w(610, 1).w(650, 1).c(698, 1 << 2).w(704, 2).w(706, 1);
  const size_t size = version == 0 ? 174 : 194, shift = version == 0 ? 20 : 0;
  // Sized at once: GCC 12 optimising takes an insert after a braced head for a copy past its end
  // (-Warray-bounds), which cannot happen.
  const Bytes mark = version == 0 ? Bytes() : Bytes{0x80, 0x1A, 0x00, uBYTE(version)};
  Bytes file(mark.size() + header.b.size());
  std::copy(mark.begin(), mark.end(), file.begin());
  std::copy(header.b.begin(), header.b.end(), file.begin() + std::ptrdiff_t(mark.size()));
  const auto breaks = [&file](const std::string& text, uBYTE operations) {
    Flat line(112);
    line.p(0, text).w(52, 1).w(54, 12).c(59, operations);
    file.insert(file.end(), line.b.begin(), line.b.end());
  };
  Flat name(size);
  name.p(0, "Name").w(52, 22).w(54, 10).c(58, 2).c(114, 1).c(115, 1);
  name.w(154 - shift, 1).w(158 - shift, 20).w(160 - shift, 9).w(162 - shift, 9).w(172 - shift, 80).c(190 - shift, 1);
  file.insert(file.end(), name.b.begin(), name.b.end());
  breaks("Sub #", 1);
  breaks("", 16);
  Flat formula(size);
  formula.p(0, "F").p(120, "F3").w(172 - shift, 50).c(191 - shift, 1);
  file.insert(file.end(), formula.b.begin(), formula.b.end());
  breaks("", 0);
  breaks("", 0);
  file.insert(file.end(), {0, 3, 1, 2, 3});
  return file;
}

TEST(QuickReportFile, TheOlderFlatLayoutReadsInBothItsVersions) {
  for (const int version : {0, 1}) {
    CQR_Document back(nullptr, nullptr);
    ASSERT_EQ(Read(back, FlatReport(version)), 0) << version;
    const CQR_ReportLayout& layout = back.GetLayout();
    ASSERT_EQ(back.GetColumns().size(), 2u) << version;
    const CQR_Column& name = back.GetColumns()[0];
    EXPECT_EQ(name.title.ToUTF8(), "Name");
    EXPECT_EQ(name.field, 1);
    EXPECT_EQ(name.width, 0) << "automatic";
    EXPECT_TRUE(name.repeated);
    EXPECT_EQ(layout.styles.at({1, -1}).fontName.ToUTF8(), "Courier");
    EXPECT_EQ(layout.styles.at({1, -1}).style, 2);
    EXPECT_EQ(layout.styles.at({1, -2}).size, 9);
    EXPECT_EQ(layout.styles.at({1, -2}).alignment, 9);
    EXPECT_EQ(layout.cells.at({1, 1}).text.ToUTF8(), "Sub #");
    EXPECT_EQ(layout.cells.at({1, 1}).totals, 1);
    EXPECT_EQ(layout.cells.at({1, -3}).totals, 16);
    EXPECT_FALSE(back.IsRowShown(1));
    EXPECT_TRUE(back.IsRowShown(-2));
    const CQR_Column& formula = back.GetColumns()[1];
    EXPECT_EQ(formula.title.ToUTF8(), "F");
    EXPECT_EQ(formula.width, 50);
    EXPECT_FALSE(formula.repeated);
    EXPECT_TRUE(formula.hidden);
    EXPECT_EQ(formula.field, 0);
    EXPECT_TRUE(formula.data.IsEmpty());
    EXPECT_EQ(layout.sortLevels, std::vector<sLONG>({1}));
    EXPECT_EQ(layout.header.height, 30);
    EXPECT_EQ(layout.footer.height, 20);
    EXPECT_EQ(layout.margins[0], 5);
    EXPECT_EQ(layout.margins[2], 6);
    EXPECT_EQ(layout.header.texts[0].ToUTF8(), "Left");
    EXPECT_EQ(layout.header.texts[1].ToUTF8(), "Mid");
    EXPECT_EQ(layout.footer.texts[0].ToUTF8(), "Foot");
    EXPECT_EQ(layout.styles.at({0, -4}).fontName.ToUTF8(), "Helvetica");
    EXPECT_EQ(layout.styles.at({0, -4}).size, 14);
    EXPECT_EQ(layout.withFrame, 1);
  }
  // Cut inside the second column: the first is kept and the file is said to be cut; too short
  // for its header it is no report.
  Bytes cut = FlatReport(1);
  cut.resize(4 + 834 + 194 + 2 * 112 + 100);
  CQR_Document part(nullptr, nullptr);
  EXPECT_EQ(Read(part, cut), kIFFShortChunk);
  EXPECT_EQ(part.GetColumns().size(), 1u);
  cut.resize(400);
  CQR_Document none(nullptr, nullptr);
  EXPECT_EQ(Read(none, cut), kIFFNotIFF);
  EXPECT_TRUE(none.GetColumns().empty());
  // A title's length byte past its field reads no further than the field.
  Bytes long_title = FlatReport(1);
  long_title[4 + 834] = 255;
  CQR_Document bounded(nullptr, nullptr);
  ASSERT_EQ(Read(bounded, long_title), 0);
  EXPECT_EQ(bounded.GetColumns()[0].title.ToUTF8().size(), 51u);
}

TEST(QuickReportFile, MissingTrailingFieldsTakeTheirDefaultsAndMissingBreakLinesComeFirst) {
  const Qrf f{false, {}};
  Qrf r = f.make();
  r.chunk("Info", f.make().l(0).l(0).l(3).c(0)).chunk("Sort", f.make().w(1).w(0xFFFF));
  Qrf column = f.make();
  // A font without its two last colours, an "Info" without the row flags.
  Qrf font = f.make();
  font.l(0).w(1).w(12).w(0).w(2).s(u"Times");
  column.chunk("Lfon", font).chunk("Info", f.make().w(50).c(0).c(0).c(1).c(0).s(u"T").s(u"###"));
  // One break line only, without hidden nor spacing: the grand total's.
  column.form("Brek", f.make().chunk("Info", f.make().s(u"All").w(16)));
  r.form("Col ", column);
  CQR_Document back(nullptr, nullptr);
  ASSERT_EQ(Read(back, f.file(r)), 0);
  ASSERT_EQ(back.GetColumns().size(), 1u);
  EXPECT_EQ(back.GetColumns()[0].width, 50);
  EXPECT_EQ(back.GetColumns()[0].format.ToUTF8(), "###");
  EXPECT_TRUE(back.IsRowShown(-1));
  EXPECT_TRUE(back.IsRowShown(-2));
  const CQR_FontInfo& detail = back.GetLayout().styles.at({1, -2});
  EXPECT_EQ(detail.colors[1], 0xFFFFFF);
  EXPECT_EQ(detail.colors[2], -1);
  EXPECT_EQ(detail.font, 20);  // Times by its name here
  EXPECT_EQ(detail.style, 2);
  // Two sorts, three levels: the one break line read is the last, the grand total.
  EXPECT_EQ(back.GetLayout().cells.count({1, 1}), 0u);
  EXPECT_EQ(back.GetLayout().cells.count({1, 2}), 0u);
  EXPECT_EQ(back.GetLayout().cells.at({1, -3}).text.ToUTF8(), "All");
  EXPECT_EQ(back.GetLayout().cells.at({1, -3}).totals, 16);
}

TEST(QuickReportFile, AFileThatIsNotAReportSaysWhy) {
  const Qrf f{false, {}};
  const Bytes whole = EmptyReport(false);
  const struct {
    const char* what;
    Bytes bytes;
    sLONG code;
  } cases[] = {
      {"a break line before any column", f.file(f.make().form("Brek", f.make())), kIFFBadForm},
      {"an output not installed", f.file(f.make().chunk("Outp", f.make().l(2502))), -9},
      {"a table past 16 bits", f.file(f.make().chunk("Info", f.make().l(0).l(65537).l(1).c(0))), -1},
      {"a formula's tokens", f.file(f.make().form("Col ", f.make().chunk("Frml", f.make().l(0).l(7)))), -7},
      {"another prefix", Bytes{0x00, 0x02, 0x80, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0}, kIFFNotIFF},
      {"a prefix alone", Bytes{0x80, 0x1A, 0x00, 0x02}, kIFFNotIFF},
      {"a cut chunk", Bytes(whole.begin(), whole.end() - 3), kIFFBadIFF},
  };
  for (const auto& c : cases) {
    CQR_Document document(nullptr, nullptr);
    EXPECT_EQ(Read(document, c.bytes), c.code) << c.what;
  }
  // What was read before the failure stays.
  Qrf r = f.make();
  r.form("Col ", f.make().chunk("Info", f.make().w(0).c(1).c(0).c(1).c(0).s(u"Kept").s(u"")));
  r.chunk("Outp", f.make().l(9999));
  CQR_Document document(nullptr, nullptr);
  EXPECT_EQ(Read(document, f.file(r)), -9);
  ASSERT_EQ(document.GetColumns().size(), 1u);
  EXPECT_EQ(document.GetColumns()[0].title.ToUTF8(), "Kept");
}

// A cross table keeps three columns: a fourth in the file leaves none of its cells, styles or lines.
TEST(QuickReportFile, ACrossTableDropsWhatItsExtraColumnsHad) {
  const Qrf f{false, {}};
  Qrf r = f.make();
  r.chunk("Info", f.make().l(1).l(0).l(0).c(0));
  for (const char16_t* title : {u"A", u"B", u"C", u"D"}) {
    Qrf column = f.make();
    column.chunk("Info", f.make().w(0).c(1).c(0).c(1).c(0).s(title).s(u""));
    Qrf inner = f.make();
    inner.chunk("Font", f.font(0x0000FF, 21, 10, 11, 1, u"Helvetica"))
        .chunk("Info", f.make().s(u"Cell").w(0).c(0).w(0))
        .chunk("Brdr", f.borders(2, 0xFF0000));
    column.form("Brek", inner);
    r.form("Col ", column);
  }
  CQR_Document document(nullptr, nullptr);
  ASSERT_EQ(Read(document, f.file(r)), 0);
  ASSERT_EQ(document.GetColumns().size(), 3u);
  const CQR_ReportLayout& layout = document.GetLayout();
  EXPECT_EQ(layout.kind, 1);
  EXPECT_FALSE(layout.cells.empty());  // the kept columns keep theirs
  for (const auto& [key, cell] : layout.cells) EXPECT_LE(key.first, 3) << key.second;
  for (const auto& [key, style] : layout.styles) EXPECT_LE(key.first, 3) << key.second;
  for (const auto& [key, lines] : layout.lines) EXPECT_LE(key.first, 3) << key.second;
}

// The header's picture goes out in "PICT" with its alignment and comes back the same; a "PICT"
// without bytes leaves the band without one.
TEST(QuickReportFile, APictureOfTheHeaderRoundTripsAndOneWithoutBytesIsNone) {
  const Qrf f{false, {}};
  CQR_Document document(nullptr, nullptr);
  document.GetLayout().header.picture = std::string("\x89PNG\0pic", 8);
  document.GetLayout().header.picturePosition = 3;  // right
  const Bytes written = Written(document);
  Qrf band = f.make();
  band.chunk("Heit", f.make().w(0));
  band.chunk("Strs", f.make().s(u"").s(u"").s(u""));
  Qrf picture = f.make();
  picture.w(2).l(8).raw(Bytes{0x89, 'P', 'N', 'G', 0, 'p', 'i', 'c'});
  band.chunk("PICT", picture).chunk("Font", f.font(0, 1, 12, 0, 0, u""));
  const auto at = std::search(written.begin(), written.end(), band.b.begin(), band.b.end());
  EXPECT_NE(at, written.end()) << "the header group holds Heit, Strs, PICT and Font";
  CQR_Document back(nullptr, nullptr);
  ASSERT_EQ(Read(back, written), 0);
  EXPECT_EQ(back.GetLayout().header.picture, document.GetLayout().header.picture);
  EXPECT_EQ(back.GetLayout().header.picturePosition, 3);
  EXPECT_TRUE(back.GetLayout().footer.picture.empty());
  EXPECT_EQ(Written(back), written);

  Qrf empty = f.make();
  empty.chunk("Heit", f.make().w(0)).chunk("PICT", f.make().w(1).l(0));
  CQR_Document none(nullptr, nullptr);
  ASSERT_EQ(Read(none, f.file(f.make().form("Head", empty))), 0);
  EXPECT_TRUE(none.GetLayout().header.picture.empty());
}

// A "Sort" chunk of no bytes is no sort; a break line group met in the report after a column
// (not inside it) belongs to that column.
TEST(QuickReportFile, AnEmptySortIsNoneAndABreakLineInTheReportBelongsToTheLastColumn) {
  const Qrf f{false, {}};
  Qrf r = f.make();
  r.chunk("Info", f.make().l(0).l(0).l(1).c(0)).chunk("Sort", f.make());
  r.form("Col ", f.make().chunk("Info", f.make().w(0).c(1).c(0).c(1).c(0).s(u"A").s(u"")));
  r.form("Brek", f.make().chunk("Info", f.make().s(u"All #").w(1)));
  CQR_Document document(nullptr, nullptr);
  ASSERT_EQ(Read(document, f.file(r)), 0);
  EXPECT_TRUE(document.GetLayout().sortLevels.empty());
  ASSERT_EQ(document.GetColumns().size(), 1u);
  ASSERT_EQ(document.GetLayout().cells.count({1, -3}), 1u);
  EXPECT_EQ(document.GetLayout().cells.at({1, -3}).text.ToUTF8(), "All #");
  EXPECT_EQ(document.GetLayout().cells.at({1, -3}).totals, 1);
}

// Each output keeps its own settings after its number: the text file's record delimiter, then
// its field delimiter.
TEST(QuickReportFile, TheOutputsKeepTheirSettings) {
  const Qrf f{false, {}};
  CQR_Document document(nullptr, nullptr);
  auto text = std::make_unique<CQR_FileOutput>(&document, std::string("/tmp/x.txt"));
  text->SetDelimiters(';', ',');
  document.SetOutput(std::move(text));
  const Bytes written = Written(document);
  const Qrf chunk = f.make().chunk("Outp", f.make().l(2501).c(';').c(','));
  EXPECT_NE(std::search(written.begin(), written.end(), chunk.b.begin(), chunk.b.end()), written.end());
  CQR_Document back(nullptr, nullptr);
  ASSERT_EQ(Read(back, written), 0);
  auto* read = dynamic_cast<CQR_FileOutput*>(back.GetOutput());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetRecordDelimiter(), ';');
  EXPECT_EQ(read->GetFieldDelimiter(), ',');
  // Settings the output cannot read are a bad output, and the document keeps its own.
  CQR_Document cut(nullptr, nullptr);
  auto own = std::make_unique<CQR_FileOutput>(&cut, std::string("/tmp/own.txt"));
  own->SetDelimiters(';', ',');
  cut.SetOutput(std::move(own));
  EXPECT_EQ(Read(cut, f.file(f.make().chunk("Outp", f.make().l(2501).c('|')))), -9);
  auto* kept = dynamic_cast<CQR_FileOutput*>(cut.GetOutput());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetRecordDelimiter(), ';');
  EXPECT_EQ(kept->GetFieldDelimiter(), ',');
}

// The HTML output on its own: a line whose cells are all repeated is dropped, a cell block
// without its data marker loses the text, title cells keep their background where lines take
// the alternate colour, and the template's line breaks stay.
TEST(QuickReportHTML, LinesOfRepeatedCellsGoAndTheTemplatesLineBreaksStay) {
  CQR_Document document(nullptr, nullptr);
  CQR_FontInfo style;
  style.colors[1] = 0x0000FF;  // red
  style.colors[2] = 0x00FF00;  // green
  document.GetLayout().styles[{1, -1}] = style;
  document.GetLayout().styles[{1, -2}] = style;
  const std::string path = std::string(::testing::TempDir()) + "qr_html_output.html";
  const char* page =
      "<table>\n<!--#QzQRHeader--><tr><!--#QzQRCol--><th bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRData--></th>"
      "<!--/#QzQRCol--></tr>\n<!--/#QzQRHeader-->"
      "<!--#QzQRRow--><tr><!--#QzQRCol;2--><td>none</td><!--/#QzQRCol--><!--#QzQRCol-->"
      "<td bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRData--></td><!--/#QzQRCol--></tr>\n<!--/#QzQRRow--></table>";
  CQR_HTML_Output html(&document, path, VString(page));
  CQR_Column first, second;
  first.number = 1;
  second.number = 2;
  ASSERT_TRUE(html.BeginOutput());
  html.BeginTitleLine();
  const VString title("T");
  html.PutTitleCell(&title, first, -1, true, true);
  html.EndTitleLine();
  for (const char* value : {"a", "b"}) {
    html.BeginLine(1);
    html.PutCell({VString(value)}, first, 1, false);
    html.PutCell({VString("x")}, second, 1, false);
    html.EndLine();
  }
  html.BeginLine(1);
  html.PutCell({VString("c")}, first, 1, true);
  html.EndLine();
  html.EndOutput();
  EXPECT_EQ(html.GetPage(),
            "<table>\n<tr><th bgcolor=\"#ff0000\"><p>T</p></th></tr>\n"
            "<tr><td>none</td><td bgcolor=\"#00ff00\"><p>a</p></td></tr>\n"
            "<tr><td>none</td><td bgcolor=\"#ff0000\"><p>b</p></td></tr>\n</table>");
  std::remove(path.c_str());
}

// A cell's font marker names its font: the name it was given, else the one of its number; its
// colour with red first. Bold and italic open in that order and close the other way round.
TEST(QuickReportHTML, TheFontMarkerNamesTheCellsFontAndItsColour) {
  CQR_Document document(nullptr, nullptr);
  CQR_FontInfo numbered;
  numbered.font = 22;  // Courier, by its number alone
  numbered.colors[0] = 0x563412;
  numbered.style = 3;
  document.GetLayout().styles[{1, -2}] = numbered;
  CQR_FontInfo named;
  named.font = 22;
  named.fontName = VString("Le \"Mono\"");
  document.GetLayout().styles[{2, -2}] = named;
  const std::string path = std::string(::testing::TempDir()) + "qr_html_fonts.html";
  CQR_HTML_Output html(&document, path,
                       VString("<!--#QzQRRow--><tr><!--#QzQRCol--><td><!--#QzQRFont--><!--#QzQRFace-->"
                               "<!--#QzQRData--><!--/#QzQRFace--><!--/#QzQRFont--></td><!--/#QzQRCol--></tr>"
                               "<!--/#QzQRRow-->"));
  CQR_Column first, second;
  first.number = 1;
  second.number = 2;
  ASSERT_TRUE(html.BeginOutput());
  html.BeginLine(1);
  html.PutCell({VString("a")}, first, 1, false);
  html.PutCell({VString("b")}, second, 1, false);
  html.EndLine();
  html.EndOutput();
  EXPECT_EQ(html.GetPage(),
            "<tr><td><font name=\"Courier\" color=\"#123456\"><B><I><p>a</p></I></B></font></td>"
            "<td><font name=\"Le &quot;Mono&quot;\" color=\"#000000\"><p>b</p></font></td></tr>");
  std::remove(path.c_str());
}

}  // namespace
