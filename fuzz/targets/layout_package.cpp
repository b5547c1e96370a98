// A legacy editor's layout package as the host's preference file gives it back ('DOCK'): the
// check the editor makes before it trusts the bytes, then, for a package that passes, what it
// loads from it: the commands ('XCOM', groups named by their heads), the shortcuts ('XKEY') and
// the bars of its dock list ('XDOK') in a dock view of a window, for the first id of each.
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/docking/VLayoutPackage.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/resources/VLayerResourceFiles.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/resources/VShortcutResources.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VWindow.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/winsys/VHeadlessWindowServer.h"

namespace {

oldbox::VMemoryMgr_Mac gLayoutMemory;

// The first id of that type in the package, 0 without one.
oldbox::sWORD FirstID(oldbox::VMemResFile& file, oldbox::uLONG type) {
  std::unique_ptr<oldbox::VArrayWord> ids(file.GetResourceIDs(type));
  return ids && ids->GetCount() > 0 ? ids->GetWord(1) : 0;
}

}  // namespace

QZ_FUZZ_SETUP(layout_package) {
  oldbox::VMemoryMgr::Install(&gLayoutMemory);
  // As the toolbox's start does, on a screen of its own.
  static nexa::VHeadlessWindowServer server(1024, 768);
  nexa::SetWindowServer(&server);
  vuzorere::GetCurrentPortDC();
  oldbox::InstallLayerResourceFiles();
  oldbox::CreateLookHandlers();
}

QZ_FUZZ_TARGET(layout_package) {
  using namespace oldbox;
  if (size > 1 << 18) return 0;
  VMemoryMgr::Install(&gLayoutMemory);
  if (!IsSoundLayoutPackage(data, sLONG(size))) return 0;
  VHandle package = gLayoutMemory.NewHandleFromData(data, sLONG(size));
  if (!package) return 0;
  {
    VMemResFile file(package, false);
    if (file.IsOpen()) {
      const uLONG kDockList = MakeFourCharCode('X', 'D', 'O', 'K');
      {
        std::vector<VCommand*> commands;
        LoadCommands(commands, &file, FirstID(file, kCommandListType));
        for (VCommand* c : commands) delete c;
        VCommandMgr manager(&file, FirstID(file, kCommandListType));
        for (sLONG n = 1; n <= manager.GetCapacity(); ++n)
          if (VCommand* c = manager.GetCommand(n); c && c->GetID() != n) std::abort();
      }
      {
        std::vector<VShortcut*> shortcuts;
        LoadShortcuts(shortcuts, &file, FirstID(file, kShortcutListType));
        for (VShortcut* s : shortcuts) delete s;
      }
      if (const sWORD dock = FirstID(file, kDockList)) {
        auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
        window->SetSize(500, 400, 0);
        auto* view = new VDockView(window);
        view->SetSize(400, 300, 0);
        view->LoadBars(nullptr, &file, dock);
        view->LayoutBars();
        delete window;
        nexa::VWindowMgr::Get()->CloseAll();
      }
    }
  }
  gLayoutMemory.DisposeHandle(package);
  return 0;
}
