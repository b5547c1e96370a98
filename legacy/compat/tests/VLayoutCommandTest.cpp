#include "legacy/compat/VLayoutCommand.h"

#include <gtest/gtest.h>

#include <memory>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/fundus/VLong.h"

using nexa::sLONG;
using nexa::VString;

namespace {

oldbox::VMemoryMgr_Mac gLayoutMemory;
const bool gLayoutMemoryInstalled = [] {
  if (!oldbox::VMemoryMgr::Get()) oldbox::VMemoryMgr::Install(&gLayoutMemory);
  return true;
}();

VLayoutValueList* Strings(std::initializer_list<const char*> texts) {
  auto* list = new VLayoutValueList(nexa::VK_STRING);
  for (const char* t : texts) list->Strings().push_back(VString(t));
  return list;
}

TEST(LayoutCommands, TheSelectedIndexOfAGivenListStaysInsideIt) {
  VLayoutCommandImpl command(12, VString("Size"));
  command.SetValueList(Strings({"small", "medium", "large"}), false);
  command.SetSelectedIndex(5);
  EXPECT_EQ(command.GetSelectedIndex(), 3);
  ASSERT_NE(command.GetCommand()->GetValueList(), nullptr);
  EXPECT_EQ(command.GetCommand()->GetValueList()->GetSelectedIndex(), 3);
  command.SetSelectedIndex(-2);
  EXPECT_EQ(command.GetSelectedIndex(), 0);
  // The command's value comes from the list, and is found in it again.
  command.SelectListElement(2, false);
  VString text;
  command.GetValueText(text);
  EXPECT_EQ(text.ToUTF8(), "medium");
  const VLayoutValueList* list = command.GetValueList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 3);
  // A list value is no single value: not in the list.
  EXPECT_EQ(command.FindValueInList(list), 0);
  command.SetValueList(nullptr, false);
  EXPECT_EQ(command.GetCommand()->GetValueList(), nullptr);
  EXPECT_EQ(command.GetSelectedIndex(), 0);
  // A value is found at its place in a list of longs the command was given.
  auto* longs = new VLayoutValueList(nexa::VK_LONG);
  longs->Numbers() = {10, 20, 30};
  command.SetValueList(longs, false);
  command.SelectListElement(3, false);
  EXPECT_EQ(command.GetLongValue(), 30);
  EXPECT_EQ(command.FindValueInList(nullptr), 3);
  nexa::VLong twenty(20);
  EXPECT_EQ(command.FindValueInList(&twenty), 2);
}

TEST(LayoutCommands, ValueKindsAsTheToolboxReadsThem) {
  oldbox::VCommand legacy(3);
  VLayoutCommandImpl command(&legacy);
  EXPECT_EQ(command.GetValueKind(), -1);  // no value yet
  EXPECT_TRUE(command.IsNull());
  struct Case {
    oldbox::VValue* value;
    sLONG kind;
  } cases[] = {
      {new oldbox::VStr<255>, 10},
      {new oldbox::VDate, 8},
      {new oldbox::VHour, 9},
      {new oldbox::VLong, 4},
      {new oldbox::VArrayWord, 102},
  };
  for (const Case& c : cases) {
    legacy.SetValue(nullptr, c.value, true, 0);
    EXPECT_EQ(command.GetValueKind(), c.kind) << c.value->GetValueKind();
  }
  // A legacy kind without a toolbox one.
  struct BigLong : oldbox::VLong {
    sLONG GetValueKind() const override { return oldbox::kValueBigLong; }
  };
  legacy.SetValue(nullptr, new BigLong, true, 0);
  EXPECT_EQ(command.GetValueKind(), -1);
}

TEST(LayoutCommands, ValuesAndListsCrossBothWays) {
  VLayoutCommandImpl command(7, VString("Count"));
  command.SetLongValue(41, false);
  EXPECT_EQ(command.GetLongValue(), 41);
  nexa::VLong target(5);
  // False, even though the target was filled.
  EXPECT_FALSE(command.GetValueInto(target));
  EXPECT_EQ(target.GetLong(), 41);
  // A list of words becomes the command's value as a legacy word list, and reads back.
  VLayoutValueList words(nexa::VK_WORD);
  words.Numbers() = {1, -2, 3};
  command.SetValue(&words, false, false);
  const auto* back = dynamic_cast<const VLayoutValueList*>(command.GetValue());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetElementKind(), nexa::VK_WORD);
  EXPECT_EQ(back->Numbers(), (std::vector<sLONG>{1, -2, 3}));
  // Reals have no legacy list: the command keeps its value.
  VLayoutValueList reals(nexa::VK_REAL);
  command.SetValue(&reals, false, false);
  EXPECT_EQ(command.GetCommand()->GetValue()->GetValueKind(), 101);
  command.SetValue(nullptr, false, false);
  EXPECT_TRUE(command.IsNull());
  VString title;
  command.SetTitle(VString("Number"), true);
  command.GetTitle(title);
  EXPECT_EQ(title.ToUTF8(), "Number");
}

TEST(LayoutCommands, AManagerWrapsTheCommandsItMakes) {
  VLayoutCommandMgrImpl manager(nullptr);
  VLayoutCommandImpl* first = manager.AddCommand(4, VString("Bold"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(manager.GetCommand(4), first);
  EXPECT_EQ(first->GetID(), 4);
  // A number in use, or not above 0, is refused and nothing is stored.
  EXPECT_EQ(manager.AddCommand(4, VString("Again")), nullptr);
  EXPECT_EQ(manager.GetCommand(4), first);
  EXPECT_EQ(manager.AddCommand(0, VString("None")), nullptr);
  EXPECT_EQ(manager.GetCommand(0), nullptr);
  manager.RemoveCommand(4);
  EXPECT_EQ(manager.GetCommand(4), nullptr);
  // A manager it is given: the commands already there are wrapped at once, and the wrappers go
  // with the layout manager (the leak check watches).
  oldbox::VCommandMgr legacy(0);
  ASSERT_NE(legacy.AddCommand(7, "Italic"), nullptr);
  {
    VLayoutCommandMgrImpl given(&legacy);
    ASSERT_NE(given.GetCommand(7), nullptr);
    EXPECT_EQ(given.GetCommand(7)->GetID(), 7);
  }
  EXPECT_NE(legacy.GetCommand(7), nullptr) << "a given manager keeps its commands";
  // Without a command every operation is inert.
  VLayoutCommandImpl none(static_cast<oldbox::VCommand*>(nullptr));
  none.SetLongValue(3, true);
  EXPECT_EQ(none.GetLongValue(), 0);
  EXPECT_EQ(none.GetValue(), nullptr);
  EXPECT_TRUE(none.IsNull());
  EXPECT_FALSE(none.IsEnabled());
}

}  // namespace
