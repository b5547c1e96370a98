#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "plugins/chart/document/ChartTextStyle.h"
#include "plugins/chart/area/ChartPicture.h"

namespace {

// Reads an object's frame in command coordinates.
std::array<double, 4> Frame(ChartCommands& t, int32_t area, int32_t id) {
  Call c;
  c.L(area).L(id).R(0).R(0).R(0).R(0);
  t.Code(68, c);
  return {c.Real(2), c.Real(3), c.Real(4), c.Real(5)};
}

// Publishes the object under the name and subscribes a new area to it: that area and the
// subscriber's id.
std::pair<int32_t, int32_t> PublishedAndSubscribed(ChartCommands& t, int32_t area, int32_t id, const char* name) {
  Call publish;
  publish.L(area).L(id).S(name);
  EXPECT_EQ(t.Code(51, publish), 0);
  const int32_t other = t.NewArea();
  Call subscribe;
  subscribe.L(other).S(name).ResultL();
  EXPECT_EQ(t.Code(53, subscribe), 0);
  return {other, subscribe.Long(2)};
}

}  // namespace

TEST_F(ChartCommands, MakingObjectsChecksTheirFrames) {
  const int32_t area = NewArea();
  struct Case {
    const char* what;
    int command;
    double l, t, r, b, extra;
    int32_t error;
  } cases[] = {
      {"rectangle", 59, 10, 10, 110, 60, 1, 0},
      {"rectangle of zero width: 216 points", 59, 10, 10, 10, 60, 0, 0},
      {"rectangle off the page", 59, 5000, 5000, 5100, 5100, 0, 39},
      {"rectangle wider than 7776 points", 59, 0, 0, 8000, 10, 0, 39},
      {"round rectangle half a point high", 60, 10, 10, 110, 10.5, 5, 39},
      {"round rectangle with a 101-point corner", 60, 10, 10, 110, 60, 101, 40},
      {"round rectangle", 60, 10, 10, 110, 60, 12, 0},
      {"oval", 61, 20, 20, 80, 50, 0, 0},
      {"oval with no height", 61, 20, 20, 80, 20, 0, 39},
      {"not a number", 59, std::nan(""), 0, 10, 10, 0, 39},
  };
  for (const Case& c : cases) {
    Call call;
    call.L(area).R(c.l).R(c.t).R(c.r).R(c.b);
    if (c.command == 59) call.I(int16_t(c.extra));
    if (c.command == 60) call.R(c.extra);
    call.ResultL();
    const size_t result = c.command == 61 ? 5 : 6;
    EXPECT_EQ(Code(c.command, call), c.error) << c.what;
    if (c.error) EXPECT_EQ(call.Long(result), -32000) << c.what;
    else EXPECT_GT(call.Long(result), 0) << c.what;
  }
  // The zero-width rectangle is 216 points wide.
  const auto frame = Frame(*this, area, 2);
  EXPECT_EQ(frame[0], 10);
  EXPECT_EQ(frame[2], 226);
  // The round rectangle keeps its corner; the oval is whole.
  ChartObject* round = Document(area).FindObject(3, false);
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(GetAt<int32_t>(round->rec.data(), 60), 12 * 1024);
  ChartObject* oval = Document(area).FindObject(4, false);
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(GetAt<int16_t>(oval->rec.data(), 78), 360);
  Call type;
  type.L(area).L(4).ResultL();
  Run(65, type);
  EXPECT_EQ(type.Long(2), 8);
}

TEST_F(ChartCommands, PolygonsAndTexts) {
  const int32_t area = NewArea();
  Array xs(std::vector<double>{10, 110, 60.7, 10}), ys(std::vector<double>{10, 10, 90, 10});
  Call polygon;
  polygon.L(area).Y(&xs.a).Y(&ys.a).ResultL();
  ASSERT_EQ(Code(62, polygon), 0);
  ChartObject* o = Document(area).FindObject(polygon.Long(3), false);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->points.size(), 3u);  // closed: the repeated first point is dropped
  const auto [left, top] = DocumentOrigin(Document(area));
  EXPECT_EQ(o->points[2][1], left + 60 * 1024);  // a real is a whole point first
  EXPECT_EQ(o->points[2][0], top - 90 * 1024);
  Array two(std::vector<double>{1, 2}), three(std::vector<double>{1, 2, 3});
  Array texts(std::vector<std::string>{"a", "b", "c"});
  Array flat(std::vector<double>{10, 10, 10}), line(std::vector<double>{10, 50, 90});
  for (auto [x, y, error] : {std::tuple{&two, &two, 49}, {&three, &two, 49}, {&texts, &three, 35},
                             {&flat, &line, 0}, {&flat, &flat, 39}}) {
    Call c;
    c.L(area).Y(&x->a).Y(&y->a).ResultL();
    EXPECT_EQ(Code(62, c), error);
  }
  // Texts take the area's default style; an empty text is refused.
  Call text;
  text.L(area).R(10).R(100).R(200).R(130).S("Sales\rby quarter").ResultL();
  ASSERT_EQ(Code(58, text), 0);
  Call empty;
  empty.L(area).R(10).R(100).R(200).R(130).S("").ResultL();
  EXPECT_EQ(Code(58, empty), 38);
  EXPECT_EQ(empty.Long(6), -32000);
  Call font;
  font.L(area).L(text.Long(6)).I(0).I(0).I(0).L(0).I(0);
  ASSERT_EQ(Code(69, font), 0);
  EXPECT_EQ(font.Word(2), 1);
  EXPECT_EQ(font.Word(3), 12);
  EXPECT_EQ(font.Word(6), 0);
  // Justification: 2 is stored as -1 (right) and read back as 2; a nothing-to-change call is 45.
  Call set;
  set.L(area).L(text.Long(6)).I(21).I(18).I(1).L(0x0000FF).I(2);
  ASSERT_EQ(Code(70, set), 0);
  EXPECT_EQ(TextStyleOf(Document(area).FindObject(text.Long(6), false)->text).justification, -1);
  ASSERT_EQ(Code(69, font), 0);
  EXPECT_EQ(font.Word(2), 21);
  EXPECT_EQ(font.Word(3), 18);
  EXPECT_EQ(font.Word(4), 1);
  EXPECT_EQ(font.Long(5), 0x0000FF);
  EXPECT_EQ(font.Word(6), 2);
  Call nothing;
  nothing.L(area).L(text.Long(6)).I(0).I(3).I(40).L(-1).I(7);
  EXPECT_EQ(Code(70, nothing), 45);
  // No text object among the set: 52.
  Call noText;
  noText.L(area).L(polygon.Long(3)).I(0).I(0).I(0).L(0).I(0);
  EXPECT_EQ(Code(69, noText), 52);
  EXPECT_EQ(noText.Word(2), -32000);
}

TEST_F(ChartCommands, LineAndFillAttributes) {
  const int32_t area = NewArea();
  auto rect = [&](double left) {
    Call c;
    c.L(area).R(left).R(10).R(left + 50).R(60).I(0).ResultL();
    Run(59, c);
    return c.Long(6);
  };
  const int32_t a = rect(10), b = rect(100);
  // Pattern 5 is the pen palette's second entry; colours cross byte-swapped; widths in points.
  Call set;
  set.L(area).L(a).I(5).L(0x112233).R(2.5);
  ASSERT_EQ(Code(72, set), 0);
  const uint8_t* pen = Document(area).FindObject(a, false)->rec.data() + 30;
  EXPECT_EQ(pen[0], 2);
  EXPECT_EQ(0, std::memcmp(pen + 6, Document(area).rec.data() + doc::kPenPatterns + 8, 8));
  EXPECT_EQ(GetAt<uint32_t>(pen, 2), 0x33221100u);
  EXPECT_EQ(GetAt<int16_t>(pen, 14), 2560);
  Call get;
  get.L(area).L(a).I(0).L(0).R(0);
  ASSERT_EQ(Code(71, get), 0);
  EXPECT_EQ(get.Word(2), 5);
  EXPECT_EQ(get.Long(3), 0x112233);
  EXPECT_EQ(get.Real(4), 2.5);
  // Over all objects the differing values read as -32000; the shared ones come through.
  Call widthOnly;
  widthOnly.L(area).L(b).I(0).L(-1).R(2.5);
  ASSERT_EQ(Code(72, widthOnly), 0);
  Call all;
  all.L(area).L(-1).I(0).L(0).R(0);
  EXPECT_EQ(Code(71, all), 0);
  EXPECT_EQ(all.Word(2), -32000);
  EXPECT_EQ(all.Long(3), -32000);
  EXPECT_EQ(all.Real(4), 2.5);
  // Every value out of range: 45.
  Call none;
  none.L(area).L(a).I(37).L(-1).R(17);
  EXPECT_EQ(Code(72, none), 45);
  // Fills: pattern 1 paints nothing, 3 full shade; a text has no fill (52).
  Call fill;
  fill.L(area).L(a).I(1).L(0xFF);
  ASSERT_EQ(Code(74, fill), 0);
  EXPECT_EQ(Document(area).FindObject(a, false)->rec[46], 0);
  Call text;
  text.L(area).R(10).R(100).R(200).R(130).S("x").ResultL();
  Run(58, text);
  Call textFill;
  textFill.L(area).L(text.Long(6)).I(0).L(0);
  EXPECT_EQ(Code(73, textFill), 52);
  // The defaults (-2) take the values and new objects carry them.
  Call defaults;
  defaults.L(area).L(-2).I(3).L(0x00FF00);
  ASSERT_EQ(Code(74, defaults), 0);
  const int32_t c = rect(200);
  Call readFill;
  readFill.L(area).L(c).I(0).L(0);
  ASSERT_EQ(Code(73, readFill), 0);
  EXPECT_EQ(readFill.Word(2), 3);
  EXPECT_EQ(readFill.Long(3), 0x00FF00);
}

TEST_F(ChartCommands, AttributesFromArrays) {
  const int32_t area = NewArea();
  for (double left : {10.0, 100.0, 200.0}) {
    Call c;
    c.L(area).R(left).R(10).R(left + 50).R(60).I(0).ResultL();
    Run(59, c);
  }
  Array ids(std::vector<double>{1, 2, 3}, QZ_ARRAY_LONGINT), patterns(std::vector<double>{2, 3, 4}, QZ_ARRAY_INTEGER);
  Array colours(std::vector<double>{255, 65280, 16711680}, QZ_ARRAY_LONGINT), widths(std::vector<double>{1, 2, 3});
  Array four(std::vector<double>{1, 2, 3, 4});
  Call mismatch;
  mismatch.L(area).Y(&ids.a).Y(&patterns.a).Y(&colours.a).Y(&four.a);
  EXPECT_EQ(Code(118, mismatch), 35);
  EXPECT_EQ(GetAt<int16_t>(Document(area).FindObject(1, false)->rec.data(), 30 + 14), 1024);  // unchanged
  QzArray noElements{QZ_ARRAY_LONGINT, 3, nullptr};
  Call missing;
  missing.L(area).Y(&noElements).Y(&patterns.a).Y(&colours.a).Y(&widths.a);
  EXPECT_EQ(Code(118, missing), -109);
  Call lines;
  lines.L(area).Y(&ids.a).Y(&patterns.a).Y(&colours.a).Y(&widths.a);
  ASSERT_EQ(Code(118, lines), 0);
  for (int32_t id = 1; id <= 3; ++id)
    EXPECT_EQ(GetAt<int16_t>(Document(area).FindObject(id, false)->rec.data(), 30 + 14), id * 1024) << id;
  Array texts(std::vector<std::string>{"a", "b", "c"});
  Call badKind;
  badKind.L(area).Y(&ids.a).Y(&texts.a).Y(&colours.a);
  EXPECT_EQ(Code(119, badKind), 35);
  Call fills;
  fills.L(area).Y(&ids.a).Y(&patterns.a).Y(&colours.a);
  ASSERT_EQ(Code(119, fills), 0);
  EXPECT_EQ(GetAt<uint32_t>(Document(area).FindObject(3, false)->rec.data(), 48), 0x0000FF00u);
}

TEST_F(ChartCommands, TagsSelectionAndGeometry) {
  const int32_t area = NewArea();
  auto rect = [&](double left, double top) {
    Call c;
    c.L(area).R(left).R(top).R(left + 40).R(top + 20).I(0).ResultL();
    Run(59, c);
    return c.Long(6);
  };
  Call defaultTag;
  defaultTag.L(area).L(-2).L(7);
  ASSERT_EQ(Code(67, defaultTag), 0);
  const int32_t a = rect(10, 10), b = rect(100, 50);
  Call tag;
  tag.L(area).L(b).L(9);
  ASSERT_EQ(Code(67, tag), 0);
  Call read;
  read.L(area).L(-1).ResultL();
  EXPECT_EQ(Code(66, read), 36);
  EXPECT_EQ(read.Long(2), -32000);
  Call readA;
  readA.L(area).L(a).ResultL();
  ASSERT_EQ(Code(66, readA), 0);
  EXPECT_EQ(readA.Long(2), 7);
  Call unchanged;
  unchanged.L(area).L(a).L(-32000);
  EXPECT_EQ(Code(67, unchanged), 45);
  // Selecting, toggling and counting.
  Call select;
  select.L(area).L(a).I(1);
  ASSERT_EQ(Code(75, select), 0);
  Call count;
  count.L(area).L(0).ResultL();
  Run(88, count);
  EXPECT_EQ(count.Long(2), 1);
  Call toggle;
  toggle.L(area).L(-1).I(2);
  Run(75, toggle);
  Run(88, count);
  EXPECT_EQ(count.Long(2), 1);
  Call member;
  member.L(area).L(0).I(1).ResultL();
  ASSERT_EQ(Code(64, member), 0);
  EXPECT_EQ(member.Long(3), b);
  Call outOfRange;
  outOfRange.L(area).L(-1).I(3).ResultL();
  EXPECT_EQ(Code(64, outOfRange), 14);
  Call notGroup;
  notGroup.L(area).L(a).I(1).ResultL();
  EXPECT_EQ(Code(64, notGroup), 13);
  // Moving puts the set's top-left at the point; off the document it is refused.
  Call move;
  move.L(area).L(a).R(30).R(40);
  ASSERT_EQ(Code(76, move), 0);
  EXPECT_EQ(Frame(*this, area, a), (std::array<double, 4>{30, 40, 70, 60}));
  Call away;
  away.L(area).L(a).R(9000).R(9000);
  EXPECT_EQ(Code(76, away), 23);
  EXPECT_EQ(Frame(*this, area, a), (std::array<double, 4>{30, 40, 70, 60}));
  // Resizing keeps the top-left; aligning right edges moves each object to the set's right.
  Call resize;
  resize.L(area).L(a).R(100).R(50);
  ASSERT_EQ(Code(77, resize), 0);
  EXPECT_EQ(Frame(*this, area, a), (std::array<double, 4>{30, 40, 130, 90}));
  Call align;
  align.L(area).L(-1).I(3).I(1);
  ASSERT_EQ(Code(99, align), 0);
  EXPECT_EQ(Frame(*this, area, a)[2], 140);
  EXPECT_EQ(Frame(*this, area, b), (std::array<double, 4>{100, 40, 140, 60}));
}

TEST_F(ChartCommands, TheEditedTextsSelection) {
  const int32_t area = NewArea();
  Call text;
  text.L(area).R(10).R(10).R(200).R(40).S("Quarterly sales").ResultL();
  ASSERT_EQ(Code(58, text), 0);
  Call get;
  get.L(area).I(0).I(0);
  EXPECT_EQ(Code(100, get), 46);
  EXPECT_EQ(get.Word(1), -32000);
  for (auto [id, start, end, error] : {std::tuple{-3, 0, 1, 46}, {text.Long(6), 4, 2, 58}, {text.Long(6), -1, 2, 58},
                                       {text.Long(6), 2, 9, 0}, {-3, 0, 99, 0}}) {
    Call set;
    set.L(area).L(id).I(int16_t(start)).I(int16_t(end));
    EXPECT_EQ(Code(101, set), error) << id << " " << start << " " << end;
  }
  ASSERT_EQ(Code(100, get), 0);
  EXPECT_EQ(get.Word(1), 0);
  EXPECT_EQ(get.Word(2), 15);  // cut to the text's length
  // The edited text is the selection; -3 reaches its attributes.
  Call size;
  size.L(area).L(-3).I(0).I(24).I(-1).L(-1).I(-1);
  ASSERT_EQ(Code(70, size), 0);
  EXPECT_EQ(TextStyleOf(Document(area).FindObject(text.Long(6), false)->text).size, 24);
}

TEST_F(ChartCommands, HotLinksThroughThePluginsLinkService) {
  const int32_t area = NewArea();
  const int32_t chart = ColumnChart(area);
  Call publish;
  publish.L(area).L(chart).S("Quarterly");
  ASSERT_EQ(Code(51, publish), 0);
  EXPECT_EQ(Code(51, publish), 37);  // the name is taken
  ASSERT_EQ(Document(area).links.size(), 1u);
  EXPECT_EQ(Document(area).links[0].ids, std::vector<int32_t>{chart});
  const int32_t other = NewArea();
  Call subscribe;
  subscribe.L(other).S("Quarterly").ResultL();
  ASSERT_EQ(Code(53, subscribe), 0);
  ChartObject* copy = Document(other).FindObject(subscribe.Long(2), false);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->graph, nullptr);
  EXPECT_TRUE(*copy->graph == *Graph(area, chart));
  Call missing;
  missing.L(other).S("Yearly").ResultL();
  EXPECT_EQ(Code(53, missing), 5);
  EXPECT_EQ(missing.Long(2), -32000);
  Call republish;
  republish.L(area).L(-1).S("Quarterly");
  EXPECT_EQ(Code(55, republish), 0);
  // What shows the publication cannot become its content: subscribed in its own area, alone or
  // inside a group, it is refused and the link keeps its objects.
  Call back;
  back.L(area).S("Quarterly").ResultL();
  ASSERT_EQ(Code(53, back), 0);
  const int32_t subscribed = back.Long(2);
  const std::vector<int32_t> before = Document(area).links[0].ids;
  Call loop;
  loop.L(area).L(subscribed).S("Quarterly");
  EXPECT_EQ(Code(55, loop), 22);
  Call all;
  all.L(area).L(-1).S("Quarterly");
  EXPECT_EQ(Code(55, all), 22);
  // Inside a group of its own, the subscribed object is found among the members.
  auto& objects = Document(area).objects;
  const auto at = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o->Id() == subscribed; });
  ASSERT_NE(at, objects.end());
  auto group = NewChartObject(kGroup);
  group->SetId(subscribed + 100);
  group->members.push_back(std::move(*at));
  objects.erase(at);
  objects.push_back(std::move(group));
  Call grouped;
  grouped.L(area).L(subscribed + 100).S("Quarterly");
  EXPECT_EQ(Code(55, grouped), 22);
  EXPECT_EQ(Document(area).links[0].ids, before);
  Call del;
  del.L(area).S("Quarterly");
  ASSERT_EQ(Code(52, del), 0);
  EXPECT_EQ(Code(52, del), 5);
  EXPECT_EQ(Code(53, subscribe), 5);
  Call ask;
  ask.L(area).S("");
  EXPECT_EQ(Code(52, ask), 20);  // the dialog needs a window
}

// A subscribed graph follows its publication's data: republished, the categories, series and
// names reach it while its own type, styles, size and corner stay; a deleted publication ends the
// subscription, leaving the object as it was. Subscriptions are not stored: ending one leaves the
// document unchanged.
TEST_F(ChartCommands, SubscribersFollowTheirPublication) {
  const int32_t area = NewArea();
  const int32_t chart = ColumnChart(area);
  const auto [other, id] = PublishedAndSubscribed(*this, area, chart, "Sales");
  Call move;
  move.L(other).L(id).R(30).R(40);
  ASSERT_EQ(Code(76, move), 0);
  Call resize;
  resize.L(other).L(id).R(300).R(200);
  ASSERT_EQ(Code(77, resize), 0);
  Call own;
  own.L(other).L(id).I(6);
  ASSERT_EQ(Code(93, own), 0);
  const auto bounds = Document(other).FindObject(id, false)->Bounds();
  const auto style = Graph(other, id)->rec;
  // The publisher's new names and type: the names show once published again, the type never.
  Call type;
  type.L(area).L(chart).I(1);
  ASSERT_EQ(Code(93, type), 0);
  Call rename;
  rename.L(area).L(chart).I(2).S("South");
  ASSERT_EQ(Code(95, rename), 0);
  EXPECT_EQ(Graph(other, id)->seriesNames.Text(1), "S");
  Call republish;
  republish.L(area).L(chart).S("Sales");
  ASSERT_EQ(Code(55, republish), 0);
  const GraphRecord* shown = Graph(other, id);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->seriesNames.Text(1), "South");
  EXPECT_TRUE(shown->categories == Graph(area, chart)->categories);
  EXPECT_EQ(shown->Type(), 6);
  EXPECT_EQ(Document(other).FindObject(id, false)->Bounds(), bounds);
  EXPECT_EQ(GetAt<int16_t>(shown->rec.data(), graph::kFrame + 6), GetAt<int16_t>(style.data(), graph::kFrame + 6));
  EXPECT_EQ(Document(other).objects.size(), 1u);
  EXPECT_TRUE(FindArea(other)->modified);
  // Deleted, the publication no longer reaches the object, which stays.
  FindArea(other)->modified = false;
  Call del;
  del.L(area).S("Sales");
  ASSERT_EQ(Code(52, del), 0);
  EXPECT_TRUE(FindArea(other)->subscriptions.empty());
  EXPECT_FALSE(FindArea(other)->modified);
  EXPECT_NE(Graph(other, id), nullptr);
  Call publish;
  publish.L(area).L(chart).S("Sales");
  ASSERT_EQ(Code(51, publish), 0);
  Call again;
  again.L(area).L(chart).I(2).S("West");
  ASSERT_EQ(Code(95, again), 0);
  ASSERT_EQ(Code(55, republish), 0);
  EXPECT_EQ(Graph(other, id)->seriesNames.Text(1), "South");
  // Unsubscribing by name leaves the document unchanged too.
  Call fresh;
  fresh.L(other).S("Sales").ResultL();
  ASSERT_EQ(Code(53, fresh), 0);
  FindArea(other)->modified = false;
  Call unsubscribe;
  unsubscribe.L(other).S("Sales");
  ASSERT_EQ(Code(54, unsubscribe), 0);
  EXPECT_TRUE(FindArea(other)->subscriptions.empty());
  EXPECT_FALSE(FindArea(other)->modified);
}

// Content that does not read is reported and retried: the subscriber keeps its stamp and takes
// the content once it reads.
TEST_F(ChartCommands, AnUnreadablePublicationIsReportedNotSkipped) {
  const int32_t area = NewArea();
  const int32_t chart = ColumnChart(area);
  const int32_t second = ColumnChart(area);
  const auto [subscriber, id] = PublishedAndSubscribed(*this, area, chart, "Sales");
  Call other;
  other.L(area).L(second).S("Other");
  ASSERT_EQ(Code(51, other), 0);
  const uint32_t stamp = FindArea(subscriber)->subscriptions.at(id).stamp;
  ChartGlobals* g = Globals();
  auto& publication = g->publishedLinks.at("Sales");
  publication.content = Bytes{0, 1, 2, 3, 4, 5};
  publication.stamp = g->nextPublicationStamp++;
  Call republishOther;
  republishOther.L(area).L(second).S("Other");
  EXPECT_NE(Code(55, republishOther), 0);
  EXPECT_EQ(FindArea(subscriber)->subscriptions.at(id).stamp, stamp);
  Call rename;
  rename.L(area).L(chart).I(1).S("North");
  ASSERT_EQ(Code(95, rename), 0);
  Call republish;
  republish.L(area).L(chart).S("Sales");
  ASSERT_EQ(Code(55, republish), 0);
  EXPECT_NE(FindArea(subscriber)->subscriptions.at(id).stamp, stamp);
  EXPECT_EQ(Graph(subscriber, id)->seriesNames.Text(0), "North");
}

// A subscribed picture takes the republished picture; scaling with its picture, it grows by the
// ratio of the new frame to the old from its own size and corner.
TEST_F(ChartCommands, ASubscribedPictureTakesTheNewPicture) {
  auto pictureOf = [](int16_t width, int16_t height) {
    vuzorere::QDPort port;
    port.OpenPicture({0, 0, height, width});
    port.PaintRect({0, 0, height, width});
    return port.ClosePicture()->Serialize();
  };
  const int32_t area = NewArea();
  Bytes bytes = pictureOf(8, 8);
  QzBlock block{bytes.data(), int64_t(bytes.size())};
  Call make;
  make.L(area).P(&block).R(10).R(10).ResultL();
  ASSERT_EQ(Code(63, make), 0);
  const int32_t logo = make.Long(4);
  const auto [other, id] = PublishedAndSubscribed(*this, area, logo, "Logo");
  Call move;
  move.L(other).L(id).R(30).R(40);
  ASSERT_EQ(Code(76, move), 0);
  Call resize;
  resize.L(other).L(id).R(80).R(40);
  ASSERT_EQ(Code(77, resize), 0);
  ChartObject* shown = Document(other).FindObject(id, false);
  ASSERT_NE(shown, nullptr);
  shown->rec[52] = 1;  // scales with its picture
  Document(area).FindObject(logo, false)->picture = Block::Of(pictureOf(16, 8));
  Call republish;
  republish.L(area).L(logo).S("Logo");
  ASSERT_EQ(Code(55, republish), 0);
  shown = Document(other).FindObject(id, false);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->picture, Document(area).FindObject(logo, false)->picture);
  EXPECT_EQ(Frame(*this, other, id), (std::array<double, 4>{30, 40, 190, 80}));
}

// A subscriber inside a group: the group's bounds follow the member's new content.
TEST_F(ChartCommands, AGroupedSubscriberReboundsItsGroup) {
  const int32_t area = NewArea();
  Call rect;
  rect.L(area).R(10).R(10).R(60).R(40).I(0).ResultL();
  ASSERT_EQ(Code(59, rect), 0);
  const int32_t shape = rect.Long(6);
  const auto [other, id] = PublishedAndSubscribed(*this, area, shape, "Box");
  auto& objects = Document(other).objects;
  ASSERT_EQ(objects.size(), 1u);
  auto group = NewChartObject(kGroup);
  group->SetId(id + 100);
  group->SetBounds(objects[0]->Bounds());
  group->members.push_back(std::move(objects[0]));
  objects[0] = std::move(group);
  Call resize;
  resize.L(area).L(shape).R(200).R(150);
  ASSERT_EQ(Code(77, resize), 0);
  Call republish;
  republish.L(area).L(shape).S("Box");
  ASSERT_EQ(Code(55, republish), 0);
  const ChartObject* member = Document(other).FindObject(id, true);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(objects[0]->Bounds(), member->Bounds());
  EXPECT_EQ(Frame(*this, other, id + 100)[2] - Frame(*this, other, id + 100)[0], 200);
}

// A text's reference to a variable or an expression shows its name, and its value (computed by
// the host, in the reference's format) when the area shows values; an expression the host cannot
// compute shows a space.
TEST_F(ChartCommands, ReferencesToExpressionsShowTheirValues) {
  std::map<std::string, int32_t> known = {{"vTotal", 42}, {"vTotal*2", 84}};
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    const std::string name(reinterpret_cast<const char*>(b->name + 1), b->name[0]);
    if (selector == 31 && known.count(name)) {
      b->long1 = 9;
      b->longValue = known[name];
      return;
    }
    if (selector == 47 && name == "0.0") {  // the reference's format
      double v = 0;
      std::memcpy(&v, b->real, sizeof v);
      const std::string text = std::to_string(int(v)) + ".0";
      b->string[0] = uint8_t(text.size());
      std::memcpy(b->string + 1, text.data(), text.size());
      return;
    }
    b->error = -1;  // no field of that name, nothing to compute
  };
  const int32_t area = NewArea();
  Call text;
  text.L(area).R(10).R(10).R(200).R(40).S("Sum: , twice: , none: ").ResultL();
  ASSERT_EQ(Code(58, text), 0);
  const int32_t id = text.Long(6);
  for (auto [at, source] : {std::pair<int16_t, const char*>{22, "vNothing"}, {14, "vTotal*2"}, {5, "vTotal"}}) {
    Call insert;
    insert.L(area).L(id).I(at).I(at).S(source).S(at == 14 ? "0.0" : "");
    ASSERT_EQ(Code(103, insert), 0) << source;
  }
  ChartObject* o = Document(area).FindObject(id, true);
  ASSERT_NE(o, nullptr);
  auto shown = [&] { return std::string(o->text.chars.bytes.begin(), o->text.chars.bytes.end()); };
  const std::string names = shown();
  EXPECT_NE(names.find("vTotal"), std::string::npos) << names;
  Document(area).rec[doc::kShowFieldValues] = 1;
  RefreshReferences(*FindArea(area));
  EXPECT_EQ(shown(), "Sum: 42, twice: 84.0, none:  ");
  Document(area).rec[doc::kShowFieldValues] = 0;
  RefreshReferences(*FindArea(area));
  EXPECT_EQ(shown(), names);
  fHost.services = nullptr;
}

namespace {

// Bytes in the host's stored form of a picture: "VPic", the kind (1 one encoding, 3 a container
// of several, the current first), three zero bytes, the payload's size (big-endian), the payload.
Bytes StoredPicture(const Bytes& payload, uint8_t kind = 1) {
  Bytes out = {'V', 'P', 'i', 'c', kind, 0, 0, 0};
  Bytes body = payload;
  if (kind == 3) {
    // Version 1, one encoding, no settings, no file name; the encoding: native (1), identifier
    // ".png", its size, its bytes.
    body = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, '.', 'p', 'n', 'g'};
    for (int shift : {24, 16, 8, 0}) body.push_back(uint8_t(payload.size() >> shift));
    body.insert(body.end(), payload.begin(), payload.end());
  }
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(body.size() >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The drawing of the objects, on white, and a pixel of it (h, v from its frame's top-left).
uint32_t PixelOf(ChartArea& area, const std::vector<ChartObject*>& objects, int h, int v) {
  const auto picture = SelectionPicture(*area.document, objects);
  if (!picture) return 1;
  const int w = picture->frame.Width(), ht = picture->frame.Height();
  std::vector<uint32_t> pixels(size_t(w) * size_t(ht), 0xFFFFFF);
  vuzorere::QDCairoDrawInto(*picture, pixels.data(), w, w, ht);
  return pixels[size_t(v) * size_t(w) + size_t(h)] & 0xFFFFFF;
}

// How many pixels of the objects' drawing have the colour.
int PixelsOf(ChartArea& area, const std::vector<ChartObject*>& objects, uint32_t colour) {
  const auto picture = SelectionPicture(*area.document, objects);
  if (!picture) return 0;
  const int w = picture->frame.Width(), h = picture->frame.Height();
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFFFFF);
  vuzorere::QDCairoDrawInto(*picture, pixels.data(), w, w, h);
  return int(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == colour; }));
}

}  // namespace

// Pictures from the language come in the host's stored form: a PNG read from a file and a chart
// picture of ChartGetPicture are taken as picture objects and as a picture chart's series
// pictures, and drawn.
TEST_F(ChartCommands, PicturesInTheHostsStoredFormAreDrawnAsObjectsAndSeriesPictures) {
  // A PNG 20 x 10, green.
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, 10, 20});
  port.RGBForeColor({0, 0xA0A0, 0});
  port.PaintRect({0, 0, 10, 20});
  const std::string encoded = vuzorere::QDCairoEncodePNG(*port.ClosePicture());
  const Bytes png(encoded.begin(), encoded.end());
  const int32_t area = NewArea();
  ChartArea& a = *FindArea(area);
  // A chart picture: a filled blue rectangle, as ChartGetPicture gives it.
  Call rect;
  rect.L(area).R(200).R(200).R(230).R(216).I(0).ResultL();
  ASSERT_EQ(Code(59, rect), 0);
  ChartObject* shape = a.document->FindObject(rect.Long(6), false);
  ASSERT_NE(shape, nullptr);
  shape->rec[46] = 1;  // its fill: the colour at full shade
  SetAt<uint32_t>(shape->rec.data(), 46 + 2, 0x2040C000);
  SetAt<int16_t>(shape->rec.data(), 46 + 6, 10000);
  Call get;
  get.L(area).L(rect.Long(6)).ResultP();
  ASSERT_EQ(Code(9, get), 0);
  const auto* gotten = static_cast<const uint8_t*>(get.Block(2).data);
  const Bytes chartPicture(gotten, gotten + get.Block(2).size);
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t colour;
  } cases[] = {{"a PNG", StoredPicture(png), 0x00A000},
               {"a PNG in a container", StoredPicture(png, 3), 0x00A000},
               {"a chart picture", StoredPicture(chartPicture), 0x2040C0},
               {"a PNG as it is", png, 0x00A000}};
  for (const Case& c : cases) {
    QzBlock block{const_cast<uint8_t*>(c.bytes.data()), int64_t(c.bytes.size())};
    Call make;
    make.L(area).P(&block).R(10).R(10).ResultL();
    ASSERT_EQ(Code(63, make), 0) << c.what;
    ChartObject* o = a.document->FindObject(make.Long(4), false);
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_EQ(PixelOf(a, {o}, 5, 5), c.colour) << c.what;
    // The series pictures of a picture chart: its first column shows the picture.
    const int32_t chart = ColumnChart(area, 3);
    Call set;
    set.L(area).L(chart).I(8).L(100).P(&block);
    ASSERT_EQ(Code(97, set), 0) << c.what;
    ChartObject* g = a.document->FindObject(chart, false);
    EXPECT_GT(PixelsOf(a, {g}, c.colour), 100) << c.what;
  }
  // Bytes that are no picture are refused with 8, in the stored form or not.
  const Bytes noise(400, 0x5A);
  for (const Bytes& bytes : {noise, StoredPicture(noise)}) {
    QzBlock block{const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size())};
    Call make;
    make.L(area).P(&block).R(10).R(10).ResultL();
    EXPECT_EQ(Code(63, make), 8);
    const int32_t chart = ColumnChart(area, 3);
    Call set;
    set.L(area).L(chart).I(8).L(100).P(&block);
    EXPECT_EQ(Code(97, set), 8);
  }
}
