#pragma once
// An entry of a list of user-defined commands: a number with a text. It registers itself in the
// list it is given, replacing (unlinking, not deleting) an entry of the same number, and leaves
// the list when it goes.
#include <list>
#include <string>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VUserCommand;
using VUserCommandList = std::list<VUserCommand*>;

class VUserCommand : public VObject {
 public:
  // The text is length-prefixed (its length byte first), copied whole.
  VUserCommand(VUserCommandList* list, sLONG number, const uBYTE* text);
  ~VUserCommand() override;
  VUserCommand(const VUserCommand&) = delete;
  VUserCommand& operator=(const VUserCommand&) = delete;

  sLONG GetNumber() const { return fNumber; }
  // The text without its length byte.
  std::string GetText() const { return fText.empty() ? std::string() : fText.substr(1); }

 private:
  VUserCommandList* fList;
  sLONG fNumber;
  std::string fText;
};

}  // namespace oldbox
