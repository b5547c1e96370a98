#include "app/QzMenuBarWindow.h"

#include <algorithm>
#include <vector>

#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VView.h"
#include "platform/fundus/VString.h"
#include "platform/winsys/WindowServer.h"

using namespace nexa;

VWindow MakeMenuBarWindow(const VString& title, const VString& name, IMenuDelegate* delegate,
                          const std::function<void(VMenuBar&)>& fill) {
  IWindowServer* server = GetWindowServer();
  if (!server) return VWindow();
  std::vector<VRect> screens;
  server->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  const GReal width = std::min<GReal>(screen.GetWidth(), 800);
  VWindow window = VWindow::Create(EWindowKind::Document, VRect(screen.GetX(), screen.GetY(), width, VMenuBar::kHeight), title);
  if (window.IsNull()) return window;
  auto bar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(width));
  bar->SetName(name);
  bar->SetDelegate(delegate);
  fill(*bar);
  window.GetContentView()->AddChild(bar.Get());
  return window;
}
