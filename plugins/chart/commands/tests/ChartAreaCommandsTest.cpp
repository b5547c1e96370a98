#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartTips.h"

namespace {
int32_t Rectangle(ChartCommands& t, int32_t area, double left) {
  Call c;
  c.L(area).R(left).R(10).R(left + 40).R(30).I(0).ResultL();
  t.Run(59, c);
  return c.Long(6);
}
int32_t DoCommand(ChartCommands& t, int32_t area, int32_t command) {
  Call c;
  c.L(area).L(command);
  return t.Code(19, c);
}
int32_t Count(ChartCommands& t, int32_t area, int32_t id) {
  Call c;
  c.L(area).L(id).ResultL();
  t.Run(88, c);
  return c.Long(2);
}
}  // namespace

TEST_F(ChartCommands, MenuCommandsByTheirIds) {
  const int32_t area = NewArea();
  Rectangle(*this, area, 10);
  Rectangle(*this, area, 100);
  for (int32_t id : {0, 51000, 1040, -5}) {
    Call c;
    c.L(area).L(id);
    EXPECT_EQ(Code(19, c), 3) << id;
  }
  // The Edit menu: select all (2009), duplicate (2007), clear (2006).
  Call selectAll;
  selectAll.L(area).L(2009);
  ASSERT_EQ(Code(19, selectAll), 0);
  EXPECT_EQ(Count(*this, area, 0), 2);
  Call duplicate;
  duplicate.L(area).L(2007);
  ASSERT_EQ(Code(19, duplicate), 0);
  EXPECT_EQ(Count(*this, area, -1), 4);
  EXPECT_EQ(Count(*this, area, 0), 2);  // the copies are the selection
  Call clear;
  clear.L(area).L(2006);
  ASSERT_EQ(Code(19, clear), 0);
  EXPECT_EQ(Count(*this, area, -1), 2);
  EXPECT_EQ(Count(*this, area, 0), 0);
  // Copy (2004), paste (2005) and cut (2003) through the plug-in's clipboard; paste with nothing
  // copied says so, cut with nothing selected too.
  Globals()->clipboardPicture.clear();
  Call early;
  early.L(area).L(2005);
  EXPECT_EQ(Code(19, early), 44);
  Call none;
  none.L(area).L(2003);
  EXPECT_NE(Code(19, none), 0);
  EXPECT_EQ(Count(*this, area, -1), 2);
  ASSERT_EQ(Code(19, selectAll), 0);
  Call copy;
  copy.L(area).L(2004);
  ASSERT_EQ(Code(19, copy), 0);
  EXPECT_EQ(Count(*this, area, -1), 2);
  Call paste;
  paste.L(area).L(2005);
  ASSERT_EQ(Code(19, paste), 0);
  EXPECT_EQ(Count(*this, area, -1), 4);
  ASSERT_EQ(Code(19, selectAll), 0);
  Call cut;
  cut.L(area).L(2003);
  ASSERT_EQ(Code(19, cut), 0);
  EXPECT_EQ(Count(*this, area, -1), 0);
  ASSERT_EQ(Code(19, paste), 0);  // what was cut comes back
  EXPECT_EQ(Count(*this, area, -1), 4);
  ASSERT_EQ(Code(19, selectAll), 0);
  ASSERT_EQ(Code(19, clear), 0);
  Rectangle(*this, area, 10);
  Rectangle(*this, area, 100);
  // Tools: the chosen tool reads as marked.
  Call tool;
  tool.L(area).L(3);
  ASSERT_EQ(Code(19, tool), 0);
  Call state;
  state.L(area).L(3).I(0).I(0).S("");
  ASSERT_EQ(Code(20, state), 0);
  EXPECT_EQ(state.Word(2), 1);
  EXPECT_EQ(state.Word(3), 1);
  Call other;
  other.L(area).L(2).I(0).I(0).S("");
  ASSERT_EQ(Code(20, other), 0);
  EXPECT_EQ(other.Word(2), 0);
  // Forbidding an item shows in its state while commands are restricted.
  Call forbid;
  forbid.L(area).L(2009).I(0);
  ASSERT_EQ(Code(22, forbid), 0);
  Call readAllowed;
  readAllowed.L(area).L(2009).I(-1);
  ASSERT_EQ(Code(22, readAllowed), 0);
  EXPECT_EQ(readAllowed.Word(2), 0);
  Call restrict;
  restrict.L(area).I(1);
  ASSERT_EQ(Code(21, restrict), 0);
  Call edit;
  edit.L(area).L(2009).I(0).I(0).S("");
  ASSERT_EQ(Code(20, edit), 0);
  EXPECT_EQ(edit.Word(3), 0);
  Call readRestrict;
  readRestrict.L(area).I(-1);
  ASSERT_EQ(Code(21, readRestrict), 0);
  EXPECT_EQ(readRestrict.Word(1), 1);
  // Still run by a method: the allowed mask restricts the user only.
  ASSERT_EQ(Code(19, selectAll), 0);
  EXPECT_EQ(Count(*this, area, 0), 2);
}

TEST_F(ChartCommands, DisplayOptionsAndPreferences) {
  const int32_t area = NewArea();
  for (auto [option, value, error] : {std::tuple{4, 1, 62}, {10, 1, 62}, {6, 1, 0}, {6, 2, 0}, {9, 1, 0}, {1, 0, 0}}) {
    Call c;
    c.L(area).I(int16_t(option)).I(int16_t(value));
    EXPECT_EQ(Code(24, c), error) << option;
  }
  auto option = [&](int16_t n) {
    Call c;
    c.L(area).I(n).ResultL();
    Run(23, c);
    return c.Long(2);
  };
  EXPECT_EQ(option(6), 0);  // toggled off after being shown
  EXPECT_EQ(option(4), 0);
  EXPECT_EQ(option(9), 1);
  EXPECT_EQ(option(7), 1);
  EXPECT_EQ(option(1), 0);
  EXPECT_EQ(option(12), -32000);
  EXPECT_EQ(LastError(), 62);
  Call set;
  set.L(area).I(0).I(1).I(101).I(0);
  ASSERT_EQ(Code(105, set), 0);
  Call badType;
  badType.L(area).I(-1).I(-1).I(9).I(-1);
  ASSERT_EQ(Code(105, badType), 0);
  Call get;
  get.L(area).I(-1).I(-1).I(-1).I(-1);
  ASSERT_EQ(Code(104, get), 0);
  EXPECT_EQ(get.Word(1), 0);
  EXPECT_EQ(get.Word(2), 1);
  EXPECT_EQ(get.Word(3), 101);
  EXPECT_EQ(get.Word(4), 0);
  // Events, methods and interaction.
  Call mask;
  mask.L(area).L(0x6);
  ASSERT_EQ(Code(15, mask), 0);
  FindArea(area)->lastAction = 3;
  Call event;
  event.L(area).ResultL();
  ASSERT_EQ(Code(17, event), 0);
  EXPECT_EQ(event.Long(1), 4);
  Call method;
  method.L(area).S(std::string(40, 'm'));
  ASSERT_EQ(Code(18, method), 0);
  EXPECT_EQ(FindArea(area)->menuMethodName.size(), 31u);
}

TEST_F(ChartCommands, CopyingAreas) {
  const int32_t from = NewArea(), to = NewArea();
  Rectangle(*this, from, 10);
  ColumnChart(from);
  Rectangle(*this, to, 300);
  Call size;
  size.L(from).R(400).R(300);
  ASSERT_EQ(Code(107, size), 0);
  Call settings;
  settings.L(from).L(to).I(1);
  ASSERT_EQ(Code(6, settings), 0);
  EXPECT_EQ(Document(to).Extent(), Document(from).Extent());
  EXPECT_EQ(GetAt<int32_t>(Document(to).rec.data(), doc::kLastObjectId), 1);  // its own numbering
  Call objects;
  objects.L(from).L(to).I(2);
  ASSERT_EQ(Code(6, objects), 0);
  EXPECT_EQ(Count(*this, to, -1), 3);
  EXPECT_NE(Document(to).FindObject(3, false), nullptr);
  EXPECT_NE(Document(to).FindObject(3, false)->graph, nullptr);
  Call missing;
  missing.L(from).L(424242).I(3);
  EXPECT_EQ(Code(6, missing), 1);
}

TEST_F(ChartCommands, PaletteFontsAndClipboard) {
  Call colour;
  colour.I(3).ResultL();
  ASSERT_EQ(Code(80, colour), 0);
  EXPECT_EQ(colour.Long(1), 0x0000FF);  // red, as the language sees it
  for (int16_t entry : {0, 33}) {
    Call bad;
    bad.I(entry).ResultL();
    EXPECT_EQ(Code(80, bad), 43);
    EXPECT_EQ(bad.Long(1), -32000);
  }
  Call nearest;
  nearest.L(0x0000F0).ResultL();
  ASSERT_EQ(Code(81, nearest), 0);
  EXPECT_EQ(nearest.Long(1), 3);
  Call name;
  name.I(22).ResultS();
  ASSERT_EQ(Code(84, name), 0);
  EXPECT_EQ(name.Str(1), "Courier");
  Call number;
  number.S("courier").ResultL();
  ASSERT_EQ(Code(85, number), 0);
  EXPECT_EQ(number.Long(1), 22);
  Call unknown;
  unknown.S("No Such Font").ResultL();
  EXPECT_EQ(Code(85, unknown), 64);
  EXPECT_EQ(unknown.Long(1), -32000);
  Call noName;
  noName.I(-1).ResultS();
  EXPECT_EQ(Code(84, noName), 64);
  // A picture shorter than 16 bytes empties the clipboard and puts nothing.
  QzBlock shortPicture{const_cast<char*>("0123456789"), 10};
  Call put;
  put.P(&shortPicture);
  ASSERT_EQ(Code(82, put), 0);
  Call get;
  get.ResultP();
  EXPECT_EQ(Code(83, get), 44);
  std::string bytes(40, 'p');
  QzBlock picture{bytes.data(), int64_t(bytes.size())};
  Call putLong;
  putLong.P(&picture);
  ASSERT_EQ(Code(82, putLong), 0);
  Call getLong;
  getLong.ResultP();
  ASSERT_EQ(Code(83, getLong), 0);
  EXPECT_EQ(getLong.Block(0).size, 40);
}

TEST_F(ChartCommands, PrintingHandsItsPagesToTheHostsPrintSession) {
  const int32_t area = NewArea();
  ColumnChart(area);
  Call print;
  print.L(area).I(0).I(0);
  EXPECT_EQ(Code(56, print), -1);  // a host without printing
  FakePrinter printer;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    if (!printer.Answer(selector, b)) b->error = -1;
  };
  ASSERT_EQ(Code(56, print), 0);
  // One page: the chart's labels are drawn on it as text, and the printing opened is closed.
  ASSERT_EQ(printer.pages.size(), 1u);
  const std::string texts = FakePrinter::Texts(printer.pages[0]);
  for (const char* label : {"Q1", "Q4", "N", "W"}) EXPECT_NE(texts.find(std::string(label) + "|"), std::string::npos) << label;
  EXPECT_EQ(printer.pages[0].frame.Width(), 576);
  EXPECT_EQ(printer.pages[0].frame.Height(), 756);
  EXPECT_EQ(printer.opened, 1);
  EXPECT_EQ(printer.closed, 1);
  // The copies of the host's print record; inside a running job the pages join it and the
  // session stays open.
  printer.Choose(0, 0, 2);
  printer.jobRunning = true;
  ASSERT_EQ(Code(56, print), 0);
  EXPECT_EQ(printer.pages.size(), 3u);
  EXPECT_EQ(printer.closed, 1);
  printer.jobRunning = false;
  // The user stopping the print answers 20, and printing is closed all the same.
  printer.Choose(0, 0, 1);
  printer.pageError = 128;
  EXPECT_EQ(Code(56, print), 20);
  EXPECT_EQ(printer.closed, 2);
  printer.pageError = 0;
  printer.refused = true;
  EXPECT_EQ(Code(56, print), -1);
  printer.refused = false;
  Call dialog;
  dialog.L(area).I(0).I(1);
  EXPECT_EQ(Code(56, dialog), 20);
  FindArea(area)->document->hasPrintRecord = false;
  EXPECT_EQ(Code(56, print), 59);
  fHost.services = nullptr;
}

TEST_F(ChartCommands, FieldsNeedTheHostsFieldServices) {
  const int32_t area = NewArea();
  for (auto [table, field, error] : {std::tuple{0, 1, 6}, {1, 0, 7}, {1, 1, -1}}) {
    Call load;
    load.L(area).I(int16_t(table)).I(int16_t(field));
    EXPECT_EQ(Code(5, load), error);
    Call save;
    save.L(area).L(-2).I(int16_t(table)).I(int16_t(field)).I(3);
    EXPECT_EQ(Code(8, save), error);
  }
}

TEST_F(ChartCommands, EditAndArrangeCommandsAreUndoable) {
  const int32_t area = NewArea();
  Rectangle(*this, area, 10);
  Rectangle(*this, area, 100);
  auto run = [&](int32_t id) {
    Call c;
    c.L(area).L(id);
    return Code(19, c);
  };
  ASSERT_EQ(run(2009), 0);  // select all
  ASSERT_EQ(run(2006), 0);  // clear
  EXPECT_EQ(Count(*this, area, -1), 0);
  ASSERT_EQ(run(2001), 0);  // undo
  EXPECT_EQ(Count(*this, area, -1), 2);
  EXPECT_EQ(Count(*this, area, 0), 2);
  ASSERT_EQ(run(2001), 0);  // the second undo clears again
  EXPECT_EQ(Count(*this, area, -1), 0);
  ASSERT_EQ(run(2001), 0);
  // Arrange: group (24008) makes one object of the two, ungroup (24009) gives them back.
  ASSERT_EQ(run(24008), 0);
  EXPECT_EQ(Count(*this, area, -1), 1);
  ASSERT_EQ(run(24009), 0);
  EXPECT_EQ(Count(*this, area, -1), 2);
  ASSERT_EQ(run(2001), 0);
  EXPECT_EQ(Count(*this, area, -1), 1);
  // Copy then paste in one area takes the full copies: the group comes back a group.
  ASSERT_EQ(run(2004), 0);
  ASSERT_EQ(run(2005), 0);
  EXPECT_EQ(Count(*this, area, -1), 2);
  ASSERT_EQ(run(2009), 0);
  ASSERT_EQ(run(24009), 0);  // both groups dissolve into their two members
  EXPECT_EQ(Count(*this, area, -1), 4);
}

namespace {
// The program's clipboard as a host keeps it: the kinds put since the last clear.
struct FakeClipboard {
  std::map<int32_t, Bytes> kinds;
  bool Answer(int16_t selector, QzHostCallBlock* b) {
    if (selector != QZ_HOST_CLIPBOARD) return false;
    auto* block = static_cast<QzBlock*>(b->handle);
    switch (b->param1) {
      case QZ_CLIPBOARD_CLEAR: kinds.clear(); return true;
      case QZ_CLIPBOARD_PUT: {
        const auto* p = static_cast<const uint8_t*>(block->data);
        kinds[b->long1] = Bytes(p, p + block->size);
        return true;
      }
      case QZ_CLIPBOARD_GET: {
        auto it = kinds.find(b->long1);
        if (it == kinds.end()) {
          b->error = 1;
          return true;
        }
        block->data = std::malloc(it->second.size());
        std::memcpy(block->data, it->second.data(), it->second.size());
        block->size = int64_t(it->second.size());
        return true;
      }
      default: b->error = -1; return true;
    }
  }
};
}  // namespace

TEST_F(ChartCommands, TheProgramsClipboardCarriesCopiesAndOtherProgramsText) {
  FakeClipboard clipboard;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    if (!clipboard.Answer(selector, b)) b->error = -1;
  };
  const int32_t area = NewArea();
  Rectangle(*this, area, 10);
  auto run = [&](int32_t id) {
    Call c;
    c.L(area).L(id);
    return Code(19, c);
  };
  ASSERT_EQ(run(2009), 0);
  ASSERT_EQ(run(2004), 0);  // copy: the picture with its chart block, led by its PNG image
  const Bytes& picture = clipboard.kinds[kClipPicture];
  ASSERT_GT(picture.size(), 8u);
  EXPECT_EQ(picture[1], 'P');
  EXPECT_EQ(picture, Globals()->clipboardPicture);
  ASSERT_EQ(run(2005), 0);  // the full copies
  EXPECT_EQ(Count(*this, area, -1), 2);
  // Another program puts a text: it pastes as a text object in its styles, or, when its style
  // runs do not hold together with their bytes, as plain text.
  const std::string text = "Pasted from elsewhere";
  clipboard.kinds.clear();
  clipboard.kinds[kClipText] = Bytes(text.begin(), text.end());
  Bytes styles(2, 0);
  styles[0] = 200;  // 200 runs in 2 bytes
  clipboard.kinds[kClipStyles] = styles;
  ASSERT_EQ(run(2005), 0);
  ASSERT_EQ(Count(*this, area, -1), 3);
  const ChartObject& pasted = *Document(area).objects.back();
  EXPECT_EQ(pasted.Kind(), kText);
  EXPECT_EQ(BlockText(pasted.text.chars), text);
  ASSERT_TRUE(pasted.text.styles.present);
  EXPECT_EQ(GetAt<int16_t>(pasted.text.styles.bytes.data(), 0), 1);  // the document's style
  fHost.services = nullptr;
}

TEST_F(ChartCommands, PastesLandBesideTheirSourceAndOtherProgramsImagesComeAsPictures) {
  FakeClipboard clipboard;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    if (!clipboard.Answer(selector, b)) b->error = -1;
  };
  const int32_t area = NewArea();
  const int32_t id = Rectangle(*this, area, 10);
  auto run = [&](int32_t command) { return DoCommand(*this, area, command); };
  ASSERT_EQ(run(2009), 0);
  ASSERT_EQ(run(2004), 0);
  ASSERT_EQ(run(2005), 0);  // over its source, still selected: a grid step right and down
  const DocRect source = Document(area).FindObject(id, false)->Bounds();
  const DocRect copy = Document(area).objects.back()->Bounds();
  const int32_t step = FindArea(area)->gridSpacing;
  EXPECT_EQ(copy, (DocRect{source[0] - step, source[1] + step, source[2] - step, source[3] + step}));
  // Another program's PNG image alone: a picture object as large as the image at 100 %.
  vuzorere::QDPicture red;
  red.frame = vuzorere::QDRect{0, 0, 20, 30};
  vuzorere::QDPort painter;
  painter.OpenPicture(red.frame);
  painter.RGBForeColor(vuzorere::QDColor{0xFFFF, 0, 0});
  painter.PaintRect(vuzorere::QDRect{5, 5, 15, 25});
  const std::string png = vuzorere::QDCairoEncodePNG(*painter.ClosePicture());
  clipboard.kinds.clear();
  clipboard.kinds[kClipPNG] = Bytes(png.begin(), png.end());
  ASSERT_EQ(run(2005), 0);
  const ChartObject& pasted = *Document(area).objects.back();
  ASSERT_EQ(pasted.Kind(), kPicture);
  const DocRect b = pasted.Bounds();
  EXPECT_EQ(b[3] - b[1], 30 * 1024);
  EXPECT_EQ(b[0] - b[2], 20 * 1024);
  vuzorere::QDPicture kept;
  ASSERT_TRUE(kept.Parse(pasted.picture.bytes.data(), pasted.picture.bytes.size()));
  EXPECT_EQ(kept.frame.Width(), 30);
  // An image whose rows are too wide for a bitmap, and bytes that are no image: their codes,
  // nothing added.
  const size_t before = Document(area).objects.size();
  vuzorere::QDPicture wide;
  wide.frame = vuzorere::QDRect{0, 0, 2, 2100};
  const std::string widePNG = vuzorere::QDCairoEncodePNG(wide);
  clipboard.kinds[kClipPNG] = Bytes(widePNG.begin(), widePNG.end());
  EXPECT_EQ(run(2005), 25);
  Bytes broken(png.begin(), png.begin() + 40);
  clipboard.kinds[kClipPNG] = broken;
  EXPECT_EQ(run(2005), 8);
  EXPECT_EQ(Document(area).objects.size(), before);
  fHost.services = nullptr;
}

TEST_F(ChartCommands, MovesAndAttributeChangesByCommandAreUndoable) {
  const int32_t area = NewArea();
  const int32_t id = Rectangle(*this, area, 10);
  const auto before = Document(area).FindObject(id, false)->Bounds();
  Call move;
  move.L(area).L(id).R(200).R(100);
  ASSERT_EQ(Code(76, move), 0);
  EXPECT_NE(Document(area).FindObject(id, false)->Bounds(), before);
  Call undo;
  undo.L(area).L(2001);
  ASSERT_EQ(Code(19, undo), 0);
  EXPECT_EQ(Document(area).FindObject(id, false)->Bounds(), before);
  Call fill;
  fill.L(area).L(id).I(3).L(-1);
  ASSERT_EQ(Code(74, fill), 0);
  auto shade = [&] { return GetAt<int16_t>(Document(area).FindObject(id, false)->rec.data(), 52); };
  EXPECT_EQ(shade(), 10000);  // the full shade
  ASSERT_EQ(Code(19, undo), 0);
  EXPECT_EQ(shade(), 0);
  ASSERT_EQ(Code(19, undo), 0);  // undone twice: the change is back
  EXPECT_EQ(shade(), 10000);
}

TEST_F(ChartCommands, AttributeMenusRestyleAGraphsSelectedElementUndoably) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  ASSERT_EQ(DoCommand(*this, area, 2009), 0);
  GraphRecord& g = *Document(area).FindObject(id, false)->graph;
  SetAt<int32_t>(g.rec.data(), graph::kSelection, GraphElement(kSeriesPart, 2));
  auto fillColour = [&](int32_t series) {
    std::vector<uint8_t> style;  // series are addressed as 100 times their number
    if (!GetElementStyle(&Document(area), 1, kSeriesPart, series * 100, style, g) || style.size() < 6) return 0u;
    return GetAt<uint32_t>(style.data(), 2);
  };
  const uint32_t before = fillColour(2), first = fillColour(1);
  ASSERT_EQ(DoCommand(*this, area, 19002), 0);  // fill colour 2: the classic red
  EXPECT_EQ(fillColour(2), 0xDD080600u);
  EXPECT_EQ(fillColour(1), first);
  EXPECT_EQ(FindArea(area)->edit.undoKind, kUndoGraph);
  ASSERT_EQ(DoCommand(*this, area, 2001), 0);  // the graph's own undo
  EXPECT_EQ(fillColour(2), before);
  ASSERT_EQ(DoCommand(*this, area, 2001), 0);  // and its redo
  EXPECT_EQ(fillColour(2), 0xDD080600u);
  // Without an element selected inside it, the graph object itself is what the menus change.
  SetAt<int32_t>(g.rec.data(), graph::kSelection, 0);
  ASSERT_EQ(DoCommand(*this, area, 19003), 0);
  EXPECT_NE(FindArea(area)->edit.undoKind, kUndoGraph);
}

TEST_F(ChartCommands, TheAttributeMenusChangeTheSelectionOrTheDefaults) {
  const int32_t area = NewArea();
  const int32_t id = Rectangle(*this, area, 10);
  auto run = [&](int32_t command) {
    Call c;
    c.L(area).L(command);
    return Code(19, c);
  };
  // Nothing selected: the defaults of new objects (menu 23 item 3: a pen of 2 points).
  ASSERT_EQ(run(22003), 0);
  EXPECT_EQ(GetAt<int16_t>(Document(area).rec.data(), doc::kDefaultPen + 14), 2048);
  ASSERT_EQ(run(2009), 0);
  ASSERT_EQ(run(18006), 0);  // fill pattern 6: the palette's third
  const ChartObject& o = *Document(area).FindObject(id, false);
  EXPECT_EQ(o.rec[46], 2);
  EXPECT_EQ(std::memcmp(o.rec.data() + 52, Document(area).rec.data() + doc::kFillPatterns + 16, 8), 0);
  ASSERT_EQ(run(19002), 0);  // fill colour 2: the classic red
  EXPECT_EQ(GetAt<uint32_t>(o.rec.data(), 48), 0xDD080600u);
  ASSERT_EQ(run(2001), 0);  // undo takes back the colour only
  EXPECT_NE(GetAt<uint32_t>(Document(area).FindObject(id, false)->rec.data(), 48), 0xDD080600u);
  EXPECT_EQ(Document(area).FindObject(id, false)->rec[46], 2);
}

// A new drawing size keeps the objects where they stood from the page's top-left corner, the
// page centred on the origin; a size below 72 points changes nothing.
TEST_F(ChartCommands, ResizingTheDrawingMovesItsObjectsWithThePage) {
  const int32_t area = NewArea();
  const int32_t id = Rectangle(*this, area, 10);
  auto frame = [&] {
    Call c;
    c.L(area).L(id).R(0).R(0).R(0).R(0);
    EXPECT_EQ(Code(68, c), 0);
    return std::array<double, 4>{c.Real(2), c.Real(3), c.Real(4), c.Real(5)};
  };
  const std::array<double, 4> before = frame();
  const std::array<int32_t, 4> world = Document(area).objects[0]->Bounds();
  Call size;
  size.L(area).R(400).R(300);
  ASSERT_EQ(Code(107, size), 0);
  EXPECT_EQ(Document(area).Extent(), (std::array<int32_t, 4>{150 * 1024, -200 * 1024, -150 * 1024, 200 * 1024}));
  EXPECT_EQ(frame(), before);
  EXPECT_NE(Document(area).objects[0]->Bounds(), world);
  EXPECT_TRUE(FindArea(area)->modified);
  FindArea(area)->modified = false;
  Call small;
  small.L(area).R(71).R(300);
  ASSERT_EQ(Code(107, small), 0);
  EXPECT_EQ(Document(area).Extent()[3], 200 * 1024);
  // The same size again is no change.
  ASSERT_EQ(Code(107, size), 0);
  EXPECT_FALSE(FindArea(area)->modified);
}
