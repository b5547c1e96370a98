#include "design/search/DesignSearchMenu.h"

#include <memory>

#include "design/search/SearchResultsWindow.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VWindow.h"

using nexa::VRefPtr;
using nexa::VString;

namespace {

class SearchMenuDelegate : public nexa::IMenuDelegate {
 public:
  explicit SearchMenuDelegate(VQzDatabase* database) : fDatabase(database) {}
  void DoMenuItemChosen(nexa::VMenuItem* item) override {
    const std::string id = item ? item->GetCommandID().ToUTF8() : std::string();
    if (id == "find") SearchAgain(fDatabase);
    else if (id == "unused-globals") SearchUnusedObjects(fDatabase, true, true, false);
    else if (id == "unused-locals") SearchUnusedObjects(fDatabase, false, false, true);
  }

 private:
  VQzDatabase* fDatabase;
};

struct SearchMenuWindow {
  nexa::VWindow window;
  VRefPtr<nexa::VContentView> content;
  std::unique_ptr<SearchMenuDelegate> delegate;
};

std::unique_ptr<SearchMenuWindow> gMenu;

}  // namespace

void OpenDesignSearchMenu(VQzDatabase* database) {
  if (gMenu) return;
  auto menu = std::make_unique<SearchMenuWindow>();
  const nexa::VRect bounds(20, 20, 320, nexa::VMenuBar::kHeight);
  menu->window = nexa::VWindow::Create(nexa::EWindowKind::Document, bounds, VString("Design"));
  if (menu->window.IsNull()) return;
  menu->delegate = std::make_unique<SearchMenuDelegate>(database);
  menu->content = VRefPtr<nexa::VContentView>::Adopt(new nexa::VContentView());
  auto bar = VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(bounds.GetWidth()));
  bar->SetName(VString("Design"));
  bar->SetDelegate(menu->delegate.get());
  auto edit = VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(VString("Edit")));
  edit->AppendItem(VString("Find in Design..."), VString("find"), menu->delegate.get());
  edit->AppendItem(VString("Find Unused Methods and Global Variables"), VString("unused-globals"), menu->delegate.get());
  edit->AppendItem(VString("Find Unused Local Variables"), VString("unused-locals"), menu->delegate.get());
  bar->AppendMenu(edit.Get());
  menu->content->AddChild(bar.Get());
  menu->window.AttachContentView(menu->content.Get());
  // Closing it only hides the bar's window; the design mode ends with the explorer.
  menu->window.SetCloseHandler([](nexa::VWindow&) {});
  menu->window.Show();
  gMenu = std::move(menu);
}

void CloseDesignSearchMenu() {
  CloseAllSearchResults();
  if (!gMenu) return;
  gMenu->window.Close();
  gMenu.reset();
}
