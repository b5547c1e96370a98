// The pop-up menus of tables and fields: what each item holds and whether it can be picked, tables
// hidden by the virtual structure, and a field picked with a click in the menu shown.
#include <gtest/gtest.h>

#include <string>

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fundus/VLong.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/FieldPopupMenus.h"

using namespace nexa;

namespace {

const char* kFieldPopupMenusStructure = R"(<base name="Fields" uuid="5A1E0C0DE0000000000000000000D1AA">
  <table name="Person">
    <field name="name" type="10" limiting_length="40"/>
    <field name="photo" type="12"/>
    <field name="notes" type="18"/>
  </table>
  <table name="Files"><field name="data" type="18"/></table>
</base>)";

// "title=value+" for an enabled item, "-" for a disabled one.
std::string Describe(VMenu* menu) {
  std::string out;
  for (sLONG i = 0; menu && i < menu->CountItems(); ++i) {
    VMenuItem* item = menu->GetItem(i);
    out += item->GetTitle().ToUTF8();
    if (const auto* value = dynamic_cast<const VLong*>(item->GetValue())) out += "=" + std::to_string(value->Get());
    out += item->IsEnabled() ? "+ " : "- ";
  }
  return out;
}

class FieldMenus : public FormSessionTest {
 protected:
  void SetUp() override { OpenSession(kFieldPopupMenusStructure, {}); }
  void TearDown() override { CloseSession(); }
  VQzDatabase* Database() { return db->Database(); }
};

TEST_F(FieldMenus, ItemsHoldFieldAndTableAndOnlyFieldsThatCanBePickedAreEnabled) {
  VDBQzTableProxy* person = GetDatabaseTableProxy(Database(), 1);
  auto strict = VRefPtr<VMenu>::Adopt(BuildFieldMenu(false, Database(), person, false, VString("field"), nullptr));
  EXPECT_EQ(Describe(strict.Get()), "name=65537+ photo=65538- notes=65539- ");
  EXPECT_EQ(strict->GetItem(0)->GetCommandID().ToUTF8(), "field");
  auto pictures = VRefPtr<VMenu>::Adopt(BuildFieldMenu(false, Database(), person, true, VString("field"), nullptr));
  EXPECT_EQ(Describe(pictures.Get()), "name=65537+ photo=65538+ notes=65539- ") << "pictures when allowed";
  auto tables = VRefPtr<VMenu>::Adopt(BuildTableMenu(Database(), false, false, VString("field"), nullptr));
  EXPECT_EQ(Describe(tables.Get()), "Person+ Files+ ");
  EXPECT_EQ(Describe(tables->GetItem(1)->GetSubMenu()), "data=131073- ") << "a table of BLOBs: shown, nothing to pick";
  EXPECT_EQ(BuildFieldMenu(false, Database(), nullptr, true, VString("field"), nullptr), nullptr);
}

TEST_F(FieldMenus, TheVirtualStructureRenamesAndHidesTables) {
  VVirtualStructure* structure = GetDatabaseVirtualStructure(Database(), 0);
  ASSERT_NE(structure, nullptr);
  ASSERT_TRUE(structure->SetTableTitles({{GetDatabaseTableProxy(Database(), 2), VString("Documents")}}));
  auto tables = VRefPtr<VMenu>::Adopt(BuildTableMenu(Database(), true, false, VString("field"), nullptr));
  EXPECT_EQ(Describe(tables.Get()), "Documents+ ") << "outside a process, Person is hidden";
  auto real = VRefPtr<VMenu>::Adopt(BuildTableMenu(Database(), false, false, VString("field"), nullptr));
  EXPECT_EQ(Describe(real.Get()), "Person+ Files+ ");
  structure->SetTableTitles({});
}

TEST_F(FieldMenus, AFieldPickedInTheMenuGivesItsTableNumberAndReference) {
  VWindow window = VWindow::Create(EWindowKind::Document, VRect(50, 50, 300, 200), VString("Editor"));
  window.Show();
  auto click = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(20, 20), 1, 0, 1, window.GetNativeWindow()));
  // The tables menu opens at the click; the user goes into Person and clicks its first field.
  auto pick = [this](sLONG level, sLONG index) {
    actions.push_back([this, level, index] {
      VMenuTracker* tracker = VMenuTracker::GetCurrent();
      ASSERT_NE(tracker, nullptr);
      const VRect r = tracker->GetItemBounds(level, index);
      server.InjectClick(tracker->GetWindow(level).GetNativeWindow(), sLONG(r.GetX() + 4), sLONG(r.GetY() + 4));
    });
  };
  pick(0, 0);
  pick(1, 0);
  sLONG table = -1;
  sWORD field = -1;
  VString name("x");
  ChooseTableAndField(Database(), false, false, click.Get(), window, table, field, name);
  EXPECT_EQ(table, 1);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(name.ToUTF8(), "[Person]name");
  // Dismissed: everything cleared.
  actions.push_back([this] { server.InjectKey(kKeyEscape, 0); });
  name = VString("x");
  ChooseField(Database(), 1, false, false, click.Get(), window, field, name);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(name.ToUTF8(), "");
  // An unknown table: no menu, the field 0.
  ChooseField(Database(), 9, false, false, click.Get(), window, field, name);
  EXPECT_EQ(field, 0);
}

}  // namespace
