// The runtime explorer on the program's own form, in a headless window server with a virtual
// clock: one window at a time, the page it closes on, and the watch page's timer.
#include <gtest/gtest.h>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "design/debugger/TRPlugIn.h"
#include "design/debugger/VRuntimeExplorerDelegate.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "lists/view/VTreeView.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using nexa::VString;

namespace {

const char* kExplorerStructure = R"(<base name="Explored" uuid="5A1E0C0DE0000000000000000000E4F1">
  <table name="Item"><field name="name" type="10"/></table>
</base>)";

class RuntimeExplorer : public DialogSessionTest {
 protected:
  void SetUp() override {
    texts = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
    texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources");
    VQzLocalizationManager::SetApplicationManager(texts.Get());
    OpenDialogSession(kExplorerStructure);
    // The list panes show the debugger's tree.
    InstallTreeViewServices();
    InstallDebuggerTreeView();
  }
  void TearDown() override {
    CloseRuntimeExplorer();
    CloseDialogSession();
    VQzLocalizationManager::SetApplicationManager(nullptr);
  }
  VRuntimeExplorerDelegate& Delegate() {
    return *dynamic_cast<VRuntimeExplorerDelegate*>(GetRuntimeExplorer()->GetDelegate());
  }
  nexa::VRefPtr<VQzLocalizationManager> texts;
};

}  // namespace

TEST_F(RuntimeExplorer, OneWindowItsLastPageAndTheWatchTimer) {
  OpenRuntimeExplorer(db->Database(), false);
  VQzDialog* explorer = GetRuntimeExplorer();
  ASSERT_NE(explorer, nullptr) << "the form RuntimeInfos of the program's dialogs";
  OpenRuntimeExplorer(db->Database(), false);
  EXPECT_EQ(GetRuntimeExplorer(), explorer) << "a second opening keeps the one window";
  EXPECT_EQ(Delegate().GetRefreshPeriod(), 120);

  // Refresh rate 5: the watches redraw every 300 ticks, on the watch page only.
  explorer->SetLongVariable(VString("vRefreshRate"), 5);
  Delegate().ObjectClicked(explorer, 0, VString("vRefreshRate"));
  EXPECT_EQ(Delegate().GetRefreshPeriod(), 300);
  const nexa::sLONG before = Delegate().CountWatchRedraws();
  clock.AdvanceTicks(299);
  RunRuntimeExplorerIdle();
  EXPECT_EQ(Delegate().CountWatchRedraws(), before) << "not yet";
  clock.AdvanceTicks(2);
  RunRuntimeExplorerIdle();
  EXPECT_EQ(Delegate().CountWatchRedraws(), before + 1);
  Delegate().ShowPage(explorer, 2);
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceTicks(301);
    RunRuntimeExplorerIdle();
  }
  EXPECT_EQ(Delegate().CountWatchRedraws(), before + 1) << "the process page redraws no watches";
  // Nothing selected: the view pop-up's items are off and choosing one does nothing.
  for (const char* item : {"Hide_C_Enabled", "Show_C_Enabled", "BringToFront_C_Enabled"})
    EXPECT_EQ(explorer->GetLongVariable(VString(item)), 0) << item;
  explorer->SetLongVariable(VString("bHide"), 1);
  Delegate().ObjectClicked(explorer, 0, VString("bViewPopup"));
  EXPECT_EQ(GetRuntimeExplorer(), explorer);

  // Closed on the break point page, it opens on it again.
  Delegate().ShowPage(explorer, 3);
  CloseRuntimeExplorer();
  EXPECT_EQ(GetRuntimeExplorer(), nullptr);
  EXPECT_EQ(GetRuntimeExplorerPage(), 3);
  OpenRuntimeExplorer(db->Database(), false);
  ASSERT_NE(GetRuntimeExplorer(), nullptr);
  EXPECT_EQ(GetRuntimeExplorer()->GetCurrentPage(), 3);
}

// The process page shows the process monitor in its plug-in area: the pane is made when the page
// first shows, kept while other pages show, and deleted with the window. Without the legacy
// toolbox the area stays empty.
TEST_F(RuntimeExplorer, TheProcessPageHostsTheProcessMonitorInItsArea) {
  OpenRuntimeExplorer(db->Database(), false);
  ASSERT_NE(GetRuntimeExplorer(), nullptr);
  Delegate().ShowPage(GetRuntimeExplorer(), 2);
  EXPECT_EQ(Delegate().GetProcessPane(), nullptr) << "no legacy toolbox";
  CloseRuntimeExplorer();

  struct StLegacyToolbox {
    oldbox::VMemoryMgr_Mac memory;
    oldbox::VMemoryMgr* before = oldbox::VMemoryMgr::Install(&memory);
    StLegacyToolbox() { oldbox::CreateLookHandlers(); }
    ~StLegacyToolbox() {
      oldbox::DeleteLookHandlers();
      oldbox::VMemoryMgr::Install(before);
    }
  } toolbox;
  const nexa::sLONG viewsBefore = oldbox::VPlugInAreaHost::CountViews();
  OpenRuntimeExplorer(db->Database(), false);
  VQzDialog* explorer = GetRuntimeExplorer();
  ASSERT_NE(explorer, nullptr);
  Delegate().ShowPage(explorer, 2);
  TRPlugIn* pane = Delegate().GetProcessPane();
  ASSERT_NE(pane, nullptr) << "the area vZoneScript of the process page";
  EXPECT_EQ(oldbox::VPlugInAreaHost::CountViews(), viewsBefore + 1);
  // No process but the test's own is monitored: nothing is selected, nothing can be done.
  EXPECT_EQ(Delegate().GetSelectedProcess(), 0);
  EXPECT_EQ(explorer->GetLongVariable(VString("Hide_C_Enabled")), 0);
  Delegate().ShowPage(explorer, 1);
  Delegate().ShowPage(explorer, 2);
  EXPECT_EQ(Delegate().GetProcessPane(), pane) << "one pane for the window's life";
  CloseRuntimeExplorer();
  EXPECT_EQ(oldbox::VPlugInAreaHost::CountViews(), viewsBefore) << "the pane goes with its window";
}
