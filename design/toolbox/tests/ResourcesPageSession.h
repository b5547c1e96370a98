#pragma once
// A dialog session on a structure of its own, for the Files page's tests: the page installed,
// and after each test the toolbox closed and left on page 1 (it remembers its last page for the
// whole program), the client settings back to the database's.
#include "database/VQzDatabase.h"
#include "design/toolbox/ToolKitResourceUpdater.h"
#include "design/toolbox/tests/ToolboxTestSupport.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

class ResourcesPageSession : public DialogSessionTest {
 protected:
  void SetUp() override {
    InstallChooserObjects();
    InstallResourcesPage();
    OpenDialogSession(R"(<base name="Shop"><table name="Invoice"><field name="total" type="6"/></table></base>)");
    VQzDatabase::SetCurrentDatabase(db->Database());
  }
  void TearDown() override {
    CloseToolboxWindow();
    OpenToolboxPage(1, nullptr);
    CloseToolboxWindow();
    SetResourceClientOverride(-1);
    SetResourceServerLinkProvider(nullptr);
    VQzDatabase::SetCurrentDatabase(nullptr);
    CloseDialogSession();
  }
};
