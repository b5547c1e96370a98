#include <gtest/gtest.h>

#include "lists/VEnumManager.h"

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
