// A form's menu bar and the items chosen in it: the bar the form names is its process's second
// bar while its window is in front; a choice runs in the form's process as code 18, the item's
// method or its standard action. The process's menus live in the menu layer above, reached
// through the services it installs.
#include <utility>

#include "forms/input/FormMenus.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VMenuBar.h"

using namespace nexa;

namespace {

constexpr uLONG kCommandClose = 0x434C4F53;  // 'CLOS'
constexpr uLONG kDelegateEditCommands[] = {kFormEditCut, kFormEditPaste, kFormEditClear};

FormMenuBarSource& Source() {
  static FormMenuBarSource source;
  return source;
}

FormMenuServices& Services() {
  static FormMenuServices services;
  return services;
}

}  // namespace

void SetFormMenuServices(const FormMenuServices& services) { Services() = services; }

void SetFormMenuBarSource(FormMenuBarSource source) { Source() = std::move(source); }

VString FindFormMenuBar(VQzDatabase* database, sLONG number) {
  return Source() && number > 0 ? Source()(database, number) : VString();
}

sLONG FormMenuBarHeight(const saisierec& controller) {
  return controller.formMenuBar != 0 ? sLONG(VMenuBar::kHeight) : 0;
}

void RefreshFormMenuBar(saisierec& controller) {
  if (Services().refreshBar) Services().refreshBar(controller);
}

bool FormMenuBarMouseDown(saisierec& controller, VMouseEvent* event) {
  return Services().barMouseDown && Services().barMouseDown(controller, event);
}

bool FormMenuBarShortcut(saisierec& controller, VKeyEvent* event) {
  return Services().barShortcut && Services().barShortcut(controller, event);
}

void saisierec::WindowActivated(bool forceMenuBar) {
  if (Services().windowActivated) Services().windowActivated(*this, forceMenuBar);
}

void saisierec::WindowDeactivated() {
  if (Services().windowDeactivated) Services().windowDeactivated(*this);
}

sWORD saisierec::DeliverMenuEvent(sLONG choice, const VString* methodName, VObjectRecord* object, VFormContext* subform,
                                  sLONG* outResult) {
  const auto deliver = Services().deliverMenuEvent;
  return deliver ? deliver(*this, choice, methodName, object, subform, outResult) : sWORD(0);
}

bool saisierec::HandleFormMenuChoice(sLONG choice, bool mapped, VTreeMenuItem* given) {
  return Services().handleChoice && Services().handleChoice(*this, choice, mapped, given);
}

bool saisierec::HandleCommandEvent(uLONG code, sLONG value1, sLONG value2) {
  if (HandleEditCommand(code)) return true;
  if (dialogObserver && dialogObserver->FormCommand(code, value1, value2)) return true;
  if (code == kCommandClose) return HandleCloseBox();
  // The bar numbers its menus by their places in the application's bars, which the program's own
  // command table does not number: the choice is the form's as it stands.
  // A posted choice names its item too (value 2): found by that, as the bar may have changed.
  if (code == kApplicationBarChoice && value2 != 0)
    return Services().handlePostedChoice && Services().handlePostedChoice(*this, value2);
  if (code == kApplicationBarChoice) return HandleFormMenuChoice(value1, true);
  for (uLONG edit : kDelegateEditCommands)
    if (code == edit) return dialogObserver && dialogObserver->FormEditCommand(code, GetCurrentObject());
  return false;
}

void ApplyFormMenuActionStates(const std::array<uBYTE, 41>& states) {
  if (Services().applyActionStates) Services().applyActionStates(states);
}
