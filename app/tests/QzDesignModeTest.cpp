#include <gtest/gtest.h>

#include "app/QzDesignMode.h"
#include "ui/DesignCommands.h"

namespace {

// The File menu's items that make and open forms and methods run in the design mode; the items
// it does not carry yet stay disabled.
TEST(QzDesignMode, TheFileMenuMakesAndOpensFormsAndMethods) {
  const struct {
    nexa::sWORD menu, item;
    bool carried;
  } kItems[] = {
      {141, 8, true},    // New Form
      {141, 9, true},    // New Method
      {142, 7, true},    // Open Form
      {142, 8, true},    // Open Method
      {141, 5, true},    // New Object Library
      {141, 1, false},   // New Database
      {142, 2, false},   // Open Remote Database
  };
  for (const auto& entry : kItems) {
    const DesignCommand* command = FindDesignCommand(entry.menu, entry.item);
    ASSERT_NE(command, nullptr) << entry.menu << "," << entry.item;
    EXPECT_EQ(IsDesignActionCarried(command->action), entry.carried) << command->name;
  }
}

}  // namespace
