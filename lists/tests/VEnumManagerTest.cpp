#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "resources/QzResourceTypes.h"

namespace {

using nexa::sLONG;
using nexa::VString;
using nexa::VValueBag;

void AddEntry(VValueBag& directory, const char* id, const char* name) {
  VValueBag* entry = directory.AddElement(VString("Enum"));
  if (id) entry->SetString(VString("ID"), VString(id));
  if (name) entry->SetString(VString("Name"), VString(name));
}

TEST(VEnumManager, TheDirectoryKeepsEntriesThatNameIdAndName) {
  VValueBag directory;
  AddEntry(directory, "12", "Colours");
  AddEntry(directory, "3", "Sizes");
  AddEntry(directory, nullptr, "No id");
  AddEntry(directory, "8", nullptr);
  AddEntry(directory, "3", "Shapes");  // replaces the entry of the same id

  VEnumManager_resource manager(nullptr);
  ASSERT_TRUE(manager.LoadDirectoryFromBag(directory));
  VString name("kept");
  EXPECT_TRUE(manager.GetEnumName(12, name));
  EXPECT_EQ(name.ToUTF8(), "Colours");
  EXPECT_TRUE(manager.GetEnumName(3, name));
  EXPECT_EQ(name.ToUTF8(), "Shapes");
  name = VString("kept");
  EXPECT_FALSE(manager.GetEnumName(8, name));
  EXPECT_EQ(name.ToUTF8(), "kept");

  sLONG id = -1;
  EXPECT_TRUE(manager.FindIdByName(VString("Colours"), &id));
  EXPECT_EQ(id, 12);
  EXPECT_FALSE(manager.FindIdByName(VString("Sizes"), &id));
  EXPECT_EQ(id, 0);

  // Written back in ascending id order.
  VValueBag written;
  manager.WriteDirectoryToBag(written);
  ASSERT_EQ(written.GetElementsCount(VString("Enum")), 2);
  sLONG first = 0;
  ASSERT_TRUE(written.GetElement(VString("Enum"), 1)->GetLong(VString("ID"), first));
  EXPECT_EQ(first, 3);
}

TEST(VEnumManager, WithoutDatabaseTheDirectoryIsEmpty) {
  VEnumManager_resource* manager = NewEnumManagerForResources(nullptr);
  ASSERT_NE(manager, nullptr);
  VString name;
  EXPECT_FALSE(manager->GetEnumName(1, name));
  delete manager;
  GetEnumNameOrEmpty(nullptr, 1, name);
  EXPECT_TRUE(name.IsEmpty());
}

}  // namespace

TEST(VEnumManager, ALegacyDirectoryIsReadOnlyAsFarAsItsBytesGo) {
  // Count 3, four unread bytes, then two entries of 34 bytes: a Pascal name in 32 bytes, a
  // 16-bit id, 16-bit values as they stand in memory.
  std::vector<nexa::uBYTE> bytes{3, 0, 0, 0, 0, 0};
  auto entry = [&bytes](const std::string& name, nexa::uWORD id) {
    std::vector<nexa::uBYTE> record(34, 0);
    record[0] = nexa::uBYTE(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    record[32] = nexa::uBYTE(id & 0xFF);
    record[33] = nexa::uBYTE(id >> 8);
    bytes.insert(bytes.end(), record.begin(), record.end());
  };
  entry("Colours", 7);
  entry("Sizes", 300);
  std::unique_ptr<VEnumManager_resource> manager(NewEnumManagerFromLegacyDirectory(&bytes));
  ASSERT_TRUE(manager);
  nexa::sLONG id = 0;
  EXPECT_TRUE(manager->FindIdByName(nexa::VString("Colours"), &id));
  EXPECT_EQ(id, 7);
  EXPECT_TRUE(manager->FindIdByName(nexa::VString("Sizes"), &id));
  EXPECT_EQ(id, 300);
  std::vector<nexa::VRefPtr<VEnumInfo>> entries;
  manager->CollectEnumInfos(entries);
  EXPECT_EQ(entries.size(), 2u);  // the third entry the count promises is not there
  EXPECT_EQ(NewEnumManagerFromLegacyDirectory(nullptr), nullptr);
}

TEST(VEnumManager, RecoveredListsAreNamedAfterTheirIds) {
  VEnumManager_resource manager(nullptr);
  manager.AddRecoveredList(7);
  manager.AddRecoveredList(-3);
  nexa::VString name;
  ASSERT_TRUE(manager.GetEnumName(7, name));
  EXPECT_EQ(name.ToUTF8(), "__recovered_7");
  ASSERT_TRUE(manager.GetEnumName(-3, name));
  EXPECT_EQ(name.ToUTF8(), "__recovered_-3");
}

namespace {

// Another editor holds the lists: an update without the lock is refused, not answered as done;
// with the lock held it goes on (here, without a store, there is nothing to write).
class LockedLists : public VEnumManager_resource {
 public:
  LockedLists() : VEnumManager_resource(nullptr) {}
  bool LockForEditing(void*) override { return false; }
};

}  // namespace

TEST(VEnumManager, AnUpdateWithoutTheLockIsRefused) {
  LockedLists manager;
  manager.AddRecoveredList(7);
  auto list = nexa::VRefPtr<VTree>::Adopt(new VTree);
  list->AppendItem(nexa::VString("Paris"), 1);
  const nexa::sLONG changes = manager.GetChangeCounter();
  EXPECT_EQ(manager.UpdateList(list.Get(), 7, nullptr), kResErr_Refused);
  EXPECT_EQ(manager.GetChangeCounter(), changes);
  int held = 0;
  EXPECT_EQ(manager.UpdateList(list.Get(), 7, &held), 0);
  nexa::sLONG id = -5;
  EXPECT_EQ(manager.SaveList(list.Get(), nexa::VString("Cities"), nullptr, &id), kResErr_Refused);
  EXPECT_EQ(id, -5);
  EXPECT_EQ(manager.GetChangeCounter(), changes);
  // With the lock but no structure to write to: not saved either.
  EXPECT_EQ(manager.SaveList(list.Get(), nexa::VString("Cities"), &held, &id), kResErr_Refused);
  EXPECT_EQ(id, -5);
  EXPECT_EQ(manager.GetChangeCounter(), changes);
}
