#include "legacy/toolbox/controls/VUserCommand.h"

#include <algorithm>

namespace oldbox {

VUserCommand::VUserCommand(VUserCommandList* list, sLONG number, const uBYTE* text) : fList(list), fNumber(number) {
  if (list) {
    const auto same = std::find_if(list->begin(), list->end(), [number](VUserCommand* c) { return c->fNumber == number; });
    if (same != list->end()) list->erase(same);
    list->push_back(this);
  }
  if (text) fText.assign(reinterpret_cast<const char*>(text), size_t(text[0]) + 1);
}

VUserCommand::~VUserCommand() {
  if (fList) fList->remove(this);
}

}  // namespace oldbox
