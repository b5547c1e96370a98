// What the form wizard builds its forms from: the word and rectangle arrays, chains of layout
// objects, field groups, the fitted columns of a list form and the names proposed for new forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/DrawingObjects.h"
#include "design/ImageObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/ListColumns.h"
#include "design/formwizard/VWordArray.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "lists/VTree.h"

using namespace nexa;

// --- arrays ---------------------------------------------------------------------------------------

TEST(FormWizardArrays, WordsSortByValueAndStayInOrderWhenAdded) {
  VWordArray words(1, 0);
  for (sWORD w : {-1, 5, 0}) words.AddWord(w);
  words.Sort(true);
  EXPECT_EQ((std::vector<sWORD>{words.GetWord(0), words.GetWord(1), words.GetWord(2)}), (std::vector<sWORD>{-1, 0, 5}));
  // A sorted array takes a new value where it belongs; -32768 sorts first (signed).
  EXPECT_EQ(words.AddWord(3), 2);
  EXPECT_EQ(words.AddWord(-32768), 0);
  EXPECT_EQ(words.GetCount(), 5);
  words.Sort(false);
  EXPECT_EQ(words.GetWord(0), 5);
  EXPECT_EQ(words.GetWord(4), -32768);
  const sWORD three = 3;
  EXPECT_EQ(words.Find(&three), 1);
  EXPECT_EQ(words.GetWord(9), 0);
  words.DeleteRange(1, 10);
  EXPECT_EQ(words.GetCount(), 1);
}

TEST(FormWizardArrays, AWordChangedInPlaceEndsTheSortedOrder) {
  VWordArray words(1, 0);
  for (sWORD w : {5, -1, 0}) words.AddWord(w);
  words.Sort(true);
  words.SetWord(0, 9);  // 9, 0, 5: no longer in order
  // Appended, not placed by a search through values out of order.
  EXPECT_EQ(words.AddWord(3), 3);
  EXPECT_EQ((std::vector<sWORD>{words.GetWord(0), words.GetWord(1), words.GetWord(2), words.GetWord(3)}),
            (std::vector<sWORD>{9, 0, 5, 3}));
}

TEST(FormWizardArrays, RectanglesCompareByTheirTopLeftCornerOnly) {
  VRectArray areas(1, 1);
  areas.InsertRect(0, LegacyRect{10, 20, 30, 40});
  areas.InsertRect(1, LegacyRect{10, 20, 90, 90});
  areas.InsertRect(0, LegacyRect{5, 50, 6, 60});
  // Another size at the same corner is found as the first area of that corner.
  const sWORD probe[4] = {10, 20, 11, 21};
  EXPECT_EQ(areas.Find(probe), 1);
  EXPECT_EQ(areas.GetRect(2), (LegacyRect{10, 20, 90, 90}));
  areas.Sort(true);
  EXPECT_EQ(areas.GetRect(0), (LegacyRect{5, 50, 6, 60}));
  EXPECT_EQ(areas.GetRect(7), LegacyRect{});
  EXPECT_EQ(areas.GetByteSize(), 24);
}

// --- object kinds ---------------------------------------------------------------------------------

TEST(FormWizardObjectKinds, LinesKeepTheirDirectionAndTextsExchangeWithGroupBoxes) {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  LineObject line(d);
  RectObject box(d);
  // From bottom-right to top-left: the line keeps it, a rectangle orders its corners.
  EXPECT_EQ(line.RectFromPoints(200, 80, 10, 20), (LegacyRect{80, 200, 20, 10}));
  EXPECT_EQ(box.RectFromPoints(200, 80, 10, 20), (LegacyRect{20, 10, 80, 200}));
  // Falling from its first point, or rising from the bottom left.
  line.bounds = line.RectFromPoints(200, 80, 10, 20);
  EXPECT_FALSE(line.GetDirection());
  line.bounds = line.RectFromPoints(10, 80, 200, 20);
  EXPECT_TRUE(line.GetDirection());
  struct Size {
    sWORD w, h, lineW, lineH, boxW, boxH;
  } sizes[] = {{0, 0, 0, 1, 1, 1}, {0, 5, 0, 5, 1, 5}, {7, 0, 7, 0, 7, 1}};
  for (const Size& s : sizes) {
    sWORD w = s.w, h = s.h;
    line.ConstrainSize(w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(s.lineW, s.lineH)) << s.w << "x" << s.h;
    w = s.w, h = s.h;
    box.ConstrainSize(w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(s.boxW, s.boxH)) << s.w << "x" << s.h;
  }
  // Which kinds an object may be exchanged for.
  auto group = [](const LayoutObject& o) {
    std::vector<sLONG> types;
    for (const sLONG* t = o.GetTypeGroup(); t && *t != -1; ++t) types.push_back(*t);
    return types;
  };
  EXPECT_EQ(group(TextObject(d)), (std::vector<sLONG>{7, 8}));
  EXPECT_EQ(group(GroupBoxObj(d)), (std::vector<sLONG>{7, 8}));
  EXPECT_TRUE(group(line).empty());
  LibraryImageObject picture(d);
  EXPECT_EQ(picture.pictureNumber, 0);
  picture.SetPictureNumber(12);
  EXPECT_EQ(picture.pictureNumber, 12);
  d->Release();
}

// --- chains ---------------------------------------------------------------------------------------

namespace {

struct ChainDocument {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ~ChainDocument() { d->Release(); }
  // A chain of loose objects of the document (not in a page), each linked after the one before.
  template <class T>
  T* Link(LayoutObject*& tail, const LegacyRect& r) {
    auto* o = new T(d);
    o->bounds = r;
    AppendChain(o, tail);
    return o;
  }
};

}  // namespace

TEST(FormWizardChains, JoinedMeasuredMovedAndFlaggedAsAWhole) {
  ChainDocument doc;
  LayoutObject* tail = nullptr;
  auto* label = doc.Link<TextObject>(tail, {10, 0, 30, 200});
  EXPECT_EQ(tail, label) << "a null holder names the chain's last object";
  auto* box = doc.Link<RectObject>(tail, {12, 210, 28, 300});
  auto* under = doc.Link<RectObject>(tail, {40, 220, 60, 250});
  EXPECT_EQ(tail, under);
  EXPECT_EQ(FirstInChain(under), label);
  EXPECT_EQ(label->GetNext(), box);
  EXPECT_EQ(under->GetPrevious(), box);
  EXPECT_EQ(ChainBounds(box, true), (LegacyRect{10, 0, 60, 300}));
  // The first object's bounds start the union even when it is a text.
  EXPECT_EQ(ChainBoundsWithoutText(under, true), (LegacyRect{10, 0, 60, 300}));
  auto* caption = doc.Link<TextObject>(tail, {0, 100, 70, 400});
  EXPECT_EQ(ChainBoundsWithoutText(caption, true), (LegacyRect{10, 0, 60, 300}));
  EXPECT_EQ(ChainBoundsTextVertical(caption, true), (LegacyRect{0, 0, 70, 300}));
  EXPECT_EQ(ChainBounds(nullptr, true), LegacyRect{});
  OffsetChain(box, 5, 100);
  EXPECT_EQ(label->bounds, (LegacyRect{110, 5, 130, 205}));
  EXPECT_EQ(caption->bounds, (LegacyRect{100, 105, 170, 405}));
  // Inside a rectangle, not when only touching it from outside.
  EXPECT_TRUE(ChainInside(label, LegacyRect{100, 0, 200, 500}));
  EXPECT_FALSE(ChainInside(label, LegacyRect{170, 0, 300, 500}));
  EXPECT_FALSE(ChainInside(label, LegacyRect{100, 0, 150, 500}));
  EXPECT_TRUE(ChainInside(nullptr, LegacyRect{}));
  box->resizeFlags = 0xF0 | 2;
  SetChainFlags(under, true, false, false, true);
  EXPECT_EQ(box->resizeFlags, 0xF0 | 4 | 2) << "grow vertically and move horizontally, the high bits kept";
  EXPECT_EQ(label->resizeFlags, 4 | 2);
  // Two chains joined: the holder moves to the end of the joined chain.
  LayoutObject* other = nullptr;
  auto* second = doc.Link<RectObject>(other, {0, 0, 1, 1});
  LayoutObject* holder = label;
  EXPECT_EQ(AppendChain(second, holder), second);
  EXPECT_EQ(holder, second);
  EXPECT_EQ(second->GetPrevious(), caption);
  LayoutObject* unchanged = label;
  EXPECT_EQ(AppendChain(nullptr, unchanged), nullptr);
  EXPECT_EQ(unchanged, label);
  DeleteChain(box, true);
}

TEST(FormWizardChains, ALineDrawnUpwardsCountsWhole) {
  ChainDocument doc;
  LayoutObject* tail = nullptr;
  auto* box = doc.Link<RectObject>(tail, {30, 50, 40, 60});
  auto* line = doc.Link<LineObject>(tail, {80, 200, 20, 10});  // from bottom right to top left
  EXPECT_EQ(ChainBounds(box, true), (LegacyRect{20, 10, 80, 200}));
  EXPECT_EQ(ChainBoundsWithoutText(line, true), (LegacyRect{20, 10, 80, 200}));
  EXPECT_EQ(ChainBoundsTextVertical(line, true), (LegacyRect{20, 10, 80, 200}));
  EXPECT_TRUE(ChainInside(box, LegacyRect{0, 0, 100, 300}));
  EXPECT_FALSE(ChainInside(box, LegacyRect{25, 45, 45, 65})) << "the line reaches outside";
  // A line alone starts the union in order too.
  LayoutObject* alone = nullptr;
  auto* single = doc.Link<LineObject>(alone, {80, 200, 20, 10});
  auto* dot = doc.Link<RectObject>(alone, {50, 100, 51, 101});
  EXPECT_EQ(ChainBounds(dot, true), (LegacyRect{20, 10, 80, 200}));
  DeleteChain(single, false);
  DeleteChain(box, false);
}

TEST(FormWizardChains, AChainAppendedToItselfStaysAsItIs) {
  ChainDocument doc;
  LayoutObject* tail = nullptr;
  auto* first = doc.Link<RectObject>(tail, {0, 0, 10, 10});
  auto* middle = doc.Link<RectObject>(tail, {0, 20, 10, 30});
  auto* last = doc.Link<RectObject>(tail, {0, 40, 10, 50});
  for (LayoutObject* holderStart : {static_cast<LayoutObject*>(first), static_cast<LayoutObject*>(middle)}) {
    LayoutObject* holder = holderStart;
    EXPECT_EQ(AppendChain(middle, holder), middle);
    EXPECT_EQ(holder, last);
    EXPECT_EQ(first->GetPrevious(), nullptr);
    EXPECT_EQ(last->GetNext(), nullptr);
    EXPECT_EQ(ChainBounds(first, true), (LegacyRect{0, 0, 10, 50}));
  }
  DeleteChain(first, false);
}

// --- field groups ---------------------------------------------------------------------------------

namespace {

// The field picker's chosen list: fields (their table as user data, their number as "X") and
// groups (their name as text, their fields in a sub-list).
struct ChosenList {
  VTree* list = new VTree;
  ~ChosenList() { list->Release(); }
  static void AddField(VTree* into, VDBQzTableProxy* table, sLONG field) {
    VTreeItem* item = into->AddNewItem(VString("f"), field, 0, table, -1);
    item->SetLongProperty(VString("X"), field);
    item->Release();
  }
  VTree* AddGroup(const VString& name) {
    VTreeItem* item = list->AddNewItem(name, 0, 0, nullptr, -1);
    auto* fields = new VTree;
    item->SetSubList(fields);
    fields->Release();
    item->Release();
    return fields;
  }
};

}  // namespace

TEST(FormWizardFieldGroups, LooseFieldsAndNamedGroupsInTheirOrder) {
  // Fields of the form's own table are described with table 0: the proxy is not read.
  auto* table = reinterpret_cast<VDBQzTableProxy*>(alignof(std::max_align_t) * 64);
  ChosenList chosen;
  ChosenList::AddField(chosen.list, table, 1);  // A
  VTree* g = chosen.AddGroup(VString("G"));
  ChosenList::AddField(g, table, 2);  // B
  ChosenList::AddField(g, table, 3);  // C
  ChosenList::AddField(chosen.list, table, 4);  // D
  VTree* longName = chosen.AddGroup(VString("A group name of forty characters in all!"));
  ChosenList::AddField(longName, table, 5);
  AFieldGroupArray groups;
  groups.Append(std::make_unique<AFieldGroup>(table));  // cleared first
  BuildFieldGroups(chosen.list, table, groups);
  ASSERT_EQ(groups.Count(), 4);
  EXPECT_FALSE(groups.GetGroup(0)->IsNamed());
  EXPECT_EQ(groups.GetGroup(0)->Count(), 1);
  EXPECT_EQ(groups.GetGroup(1)->GetName().ToUTF8(), "G");
  sLONG field = 0;
  EXPECT_EQ(groups.GetAt(1, 1, &field).table, 0);
  EXPECT_EQ(field, 3);
  EXPECT_EQ(groups.GetGroup(2)->GetAt(0).field, 4);
  EXPECT_FALSE(groups.GetGroup(2)->IsNamed());
  EXPECT_EQ(groups.GetGroup(3)->GetName().ToUTF8(), "A group name of forty character");
  EXPECT_EQ(groups.GetAt(3, 0).AsLong(), uLONG(5) << 16);
  EXPECT_EQ(groups.GetAt(7, 0, &field).field, 0);
  EXPECT_EQ(field, 0);
}

// --- list columns ---------------------------------------------------------------------------------

namespace {

std::vector<sWORD> Widths(const ListColumnFit& fit) {
  std::vector<sWORD> w;
  for (sLONG i = 0; i < fit.widths.GetCount(); ++i) w.push_back(fit.widths.GetWord(i));
  return w;
}

}  // namespace

TEST(FormWizardListColumns, ColumnsShareTheAvailableWidthBetweenTheirLimits) {
  const ListColumn c{100, 50, 200};
  const std::vector<ListColumnGroup> three{{c, c, c}};
  auto spacing = [](sLONG columns) { return 10 * columns; };
  struct Case {
    sLONG avail;
    bool fixed;
    std::vector<sWORD> widths;
    sLONG total;
  } cases[] = {
      {450 + 30, false, {150, 150, 150}, 450},  // ratio 0.5
      {240 + 30, false, {80, 80, 80}, 240},     // ratio -0.4
      {100 + 30, false, {50, 50, 50}, 150},     // below the minimums: each its minimum
      {100 + 30, true, {50, 50}, 100},          // fixed: the columns that fit
      {900 + 30, false, {200, 200, 200}, 600},  // above the maximums
      {0, false, {100, 100, 100}, 300},         // no width: the preferred widths
  };
  for (const Case& k : cases) {
    ListColumnFit fit;
    FitListColumns(three, k.avail, k.fixed, spacing, 0, fit);
    EXPECT_TRUE(fit.build) << k.avail;
    EXPECT_EQ(Widths(fit), k.widths) << k.avail << (k.fixed ? " fixed" : "");
    EXPECT_EQ(fit.total, k.total) << k.avail;
    EXPECT_EQ(fit.rowWidth, k.total + 10 * sLONG(k.widths.size())) << k.avail;
  }
  // Less than the spacing itself: nothing in fixed mode, the preferred widths otherwise.
  ListColumnFit fit;
  FitListColumns(three, 20, true, spacing, 0, fit);
  EXPECT_FALSE(fit.build);
  FitListColumns(three, 20, false, spacing, 0, fit);
  EXPECT_EQ(Widths(fit), (std::vector<sWORD>{100, 100, 100}));
  // The buttons' width when wider than the row.
  FitListColumns(three, 0, false, spacing, 500, fit);
  EXPECT_EQ(fit.rowWidth, 500);
}

TEST(FormWizardListColumns, APreferredRowOver30000IsCutAndFractionsAreCarried) {
  const ListColumn wide{10000, 100, 20000};
  ListColumnFit fit;
  FitListColumns({{wide, wide, wide, wide}}, 0, false, nullptr, 0, fit);
  EXPECT_EQ(Widths(fit), (std::vector<sWORD>{10000, 10000, 10000}));
  EXPECT_EQ(fit.total, 30000);
  // Three columns of one group share 100 more than their preferred 300 over a reach of 300:
  // a third each, the carry giving whole units and the last column the rest.
  const ListColumn c{100, 50, 200};
  FitListColumns({{c, c, c}}, 400, false, nullptr, 0, fit);
  const std::vector<sWORD> w = Widths(fit);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0] + w[1] + w[2], 400);
  for (sWORD x : w) EXPECT_TRUE(x == 133 || x == 134) << x;
}

TEST(FormWizardListColumns, ANamedGroupIsOneColumnAndAnEmptyGroupNone) {
  auto* table = reinterpret_cast<VDBQzTableProxy*>(alignof(std::max_align_t) * 64);
  AFieldGroupArray groups;
  auto loose = std::make_unique<AFieldGroup>(table);
  loose->Append(0, 1);
  loose->Append(0, 2);
  groups.Append(std::move(loose));
  groups.Append(std::make_unique<AFieldGroup>(table));
  auto named = std::make_unique<AFieldGroup>(table);
  named->SetName(VString("Address"));
  for (sLONG f = 3; f <= 6; ++f) named->Append(0, f);
  groups.Append(std::move(named));
  std::vector<std::pair<sLONG, sLONG>> asked;
  const std::vector<ListColumnGroup> columns = CollectListColumns(groups, [&](sLONG g, sLONG f) {
    asked.emplace_back(g, f);
    return ListColumn{sWORD(100 + f), 50, 200};
  });
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].size(), 2u);
  EXPECT_EQ(columns[1].size(), 1u);
  EXPECT_EQ(asked, (std::vector<std::pair<sLONG, sLONG>>{{0, 0}, {0, 1}, {2, -1}}));
  ListColumnFit fit;
  FitListColumns(columns, 0, false, nullptr, 0, fit);
  EXPECT_EQ(Widths(fit), (std::vector<sWORD>{100, 101, 99}));
}

TEST(FormWizardFieldGroups, ALongNameIsCutBetweenCharacters) {
  AFieldGroup group(nullptr);
  struct Case {
    std::u16string_view name;
    size_t kept;
  } cases[] = {
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\U0001F600", 30},   // the pair would straddle the cut
      {u"baaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\U0001F600", 31},  // the cut falls after a whole unit
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaa\U0001F600b", 31},  // it ends on a whole pair
      {u"\U0001F600aaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 31},   // 31 units: whole
  };
  for (const Case& c : cases) {
    group.SetName(VString(c.name));
    EXPECT_EQ(group.GetName().View(), c.name.substr(0, c.kept)) << c.name.size();
  }
}

// --- names of new forms -----------------------------------------------------------------------------

namespace {

class FormNamesDatabase : public VQzDatabase {
 public:
  FormNamesDatabase() : VQzDatabase(false) {
    InstallFormListServices();
    SetProjectFormList(VFormList::FromBlock(std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0)));
  }
  void GetReferenceName(VString& out) const override { out = VString("names"); }
};

}  // namespace

TEST(FormWizardNames, ANewFormTakesTheFirstFreeNumberPastAnyCount) {
  auto* database = new FormNamesDatabase;
  VFormList* forms = database->GetProjectFormList();
  ASSERT_TRUE(forms);
  const VString base("Form ");
  EXPECT_EQ(MakeUniqueFormName(database, nullptr, base).ToUTF8(), "Form 1");
  forms->AddForm(1, VString("Form 1"));
  forms->AddForm(2, VString("Form 2"));
  EXPECT_EQ(MakeUniqueFormName(database, nullptr, base).ToUTF8(), "Form 3");
  for (sLONG i = 3; i <= 999; ++i) forms->AddForm(i, VString("Form ").AppendLong(i));
  EXPECT_TRUE(FormNameExists(database, nullptr, VString("Form 998")));
  EXPECT_EQ(MakeUniqueFormName(database, nullptr, base).ToUTF8(), "Form 1000");
  database->Release();
}
