#include <gtest/gtest.h>

#include <cstring>

#include "platform/vuzorere/LegacyMenus.h"
#include "ui/VIdMenuManger.h"

using nexa::sLONG;

namespace {

TEST(MenuNumbers, TheNextFreeNumberFillsTheFirstGapAndIsTakenAtOnce) {
  struct Case {
    std::vector<sLONG> bars, shared;
    std::vector<sLONG> nextBars, nextShared;  // two calls each
  } cases[] = {
      {{2, 3}, {32000, 32002}, {1, 4}, {32001, 32003}},
      {{}, {}, {1, 2}, {32000, 32001}},
      {{3, 1, 1}, {32001}, {2, 4}, {32000, 32002}},  // duplicates and disorder
  };
  for (const Case& c : cases) {
    VIdMenuManger ids(nullptr);
    ids.Load(false, c.bars, c.shared);
    EXPECT_EQ(ids.NextMenuBarNumber(), c.nextBars[0]);
    EXPECT_EQ(ids.NextMenuBarNumber(), c.nextBars[1]);
    EXPECT_EQ(ids.NextSharedMenuId(), c.nextShared[0]);
    EXPECT_EQ(ids.NextSharedMenuId(), c.nextShared[1]);
  }
  // A load without force keeps what was handed out; a forced one forgets it.
  VIdMenuManger ids(nullptr);
  ids.Load(false, {1}, {});
  EXPECT_EQ(ids.NextMenuBarNumber(), 2);
  ids.Load(false, {1}, {});
  EXPECT_EQ(ids.NextMenuBarNumber(), 3);
  ids.Load(true, {1}, {});
  EXPECT_EQ(ids.NextMenuBarNumber(), 2);
}

std::vector<uint8_t> Bytes(uint32_t count, std::vector<sLONG> ids, size_t extra = 0) {
  std::vector<uint8_t> out(4 + 4 * ids.size() + extra);
  std::memcpy(out.data(), &count, 4);
  if (!ids.empty()) std::memcpy(out.data() + 4, ids.data(), 4 * ids.size());
  return out;
}

TEST(MenuNumbers, TheStoredBarListIsACountAndItsIds) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool damaged;
    std::vector<sLONG> ids;
  } cases[] = {
      {Bytes(2, {7, 9}), false, {7, 9}},
      {Bytes(0, {}), false, {}},
      {Bytes(3, {7, 9}), true, {}},          // says three, holds two
      {{1, 0}, true, {}},                    // under three bytes
      {{0, 0, 0}, true, {}},                 // three bytes: (3 - 4) / 4 unsigned is no count
      {Bytes(1, {5}, 2), false, {5}},        // the rule counts whole ids: a trailing half is let be
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuBarListData::IsDamaged(c.bytes), c.damaged) << c.bytes.size();
    EXPECT_EQ(MenuBarListData::Read(c.bytes), c.ids) << c.bytes.size();
  }
  EXPECT_EQ(MenuBarListData::Write({7, 9}), Bytes(2, {7, 9}));
  std::vector<uint8_t> list = Bytes(3, {4, 5, 6});
  MenuBarListData::RemoveId(list, 5);
  EXPECT_EQ(list, Bytes(2, {4, 6}));
  MenuBarListData::RemoveId(list, 99);
  EXPECT_EQ(list, Bytes(2, {4, 6})) << "an id not in the list loses no other";
}

// A bar with no menus is a list of 518 zero bytes, new or emptied.
TEST(MenuNumbers, AnEmptyBarIsFiveHundredEighteenZeroBytes) {
  namespace vz = vuzorere;
  auto zeros = [](vz::Handle list) {
    if (vz::GetHandleSize(list) != 518) return false;
    for (vz::Size i = 0; i < 518; ++i)
      if ((*list)[i] != 0) return false;
    return true;
  };
  vz::Handle fresh = vz::NewMenuList();
  EXPECT_TRUE(zeros(fresh));
  vz::Handle previous = vz::GetInstalledMenuList();
  vz::InstallMenuList(fresh);
  vz::MenuHandle menu = vz::NewMenu(128, "File");
  vz::InsertMenu(menu, 0);
  EXPECT_GT(vz::GetHandleSize(vz::GetInstalledMenuList()), 0);
  EXPECT_FALSE(zeros(vz::GetInstalledMenuList()));
  vz::ClearMenuBar();
  EXPECT_TRUE(zeros(vz::GetInstalledMenuList()));
  vz::DisposeMenu(menu);
  vz::InstallMenuList(previous);
  vz::DisposeHandle(fresh);
}

}  // namespace
