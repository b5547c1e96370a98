#include "design/LayoutKindDefaults.h"

#include <iterator>
#include <map>
#include <memory>

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"

using namespace nexa;

namespace {

// Variables have one default per display type, above the other kinds' object types.
constexpr sLONG kVariableSlots = 1000;

// Kept to the end of the run: the objects are not destroyed after the libraries they use.
std::map<sLONG, std::unique_ptr<LayoutObject>>& Defaults() {
  static auto* defaults = new std::map<sLONG, std::unique_ptr<LayoutObject>>;
  return *defaults;
}

// The kind's slot; negative for a kind without default.
sLONG SlotOf(const LayoutObject& o) {
  if (o.IsGroup() || o.IsGridSubObject()) return -1;
  if (o.IsVariable() && !o.IsListBox()) {
    const sLONG display = static_cast<const VarObject&>(o).displayType;
    return display >= 0 && display <= 32 ? kVariableSlots + display : -1;
  }
  switch (const sLONG type = o.GetObjectType()) {
    case kObjectLibraryPicture:
      return kObjectPicture;  // both picture kinds share theirs
    case kObjectRect:
    case kObjectRoundRect:
    case kObjectOval:
    case kObjectLine:
    case kObjectPicture:
    case kObjectText:
    case kObjectGroupBox:
    case kObjectMatrix:
    case kObjectSubform:
    case kObjectField:
    case kObjectListBox:
    case kObjectWebArea:
      return type;
    default:
      return -1;
  }
}

// The stream's order: matrix, rectangle, rounded rectangle, line, oval, picture, text, group box,
// subform, the variables, field, list box, web area.
sLONG StreamRank(sLONG slot) {
  static constexpr sLONG kOrder[] = {kObjectMatrix, kObjectRect,     kObjectRoundRect, kObjectLine,
                                     kObjectOval,   kObjectPicture,  kObjectText,      kObjectGroupBox,
                                     kObjectSubform, kVariableSlots, kObjectField,     kObjectListBox,
                                     kObjectWebArea};
  const sLONG key = slot >= kVariableSlots ? kVariableSlots : slot;
  for (sLONG i = 0; i < sLONG(std::size(kOrder)); ++i)
    if (kOrder[i] == key) return i * 100 + (slot >= kVariableSlots ? slot - kVariableSlots : 0);
  return 100000;
}

}  // namespace

const LayoutObject* GetKindDefault(const LayoutObject& object) {
  const sLONG slot = SlotOf(object);
  auto it = Defaults().find(slot);
  return it == Defaults().end() ? nullptr : it->second.get();
}

bool SetAsKindDefault(const LayoutObject& object) {
  const sLONG slot = SlotOf(object);
  if (slot < 0) return false;
  std::unique_ptr<LayoutObject> copy(object.Clone());
  if (!copy) return false;
  // A default carries no method, and outlives the form it was made from.
  copy->SetObjectMethodID(0);
  copy->document = nullptr;
  copy->next = copy->previous = nullptr;
  copy->selected = 0;
  Defaults()[slot] = std::move(copy);
  return true;
}

void ClearKindDefaults() { Defaults().clear(); }

bool SaveKindDefaults(std::vector<uBYTE>& out) {
  std::multimap<sLONG, LayoutObject*> ordered;
  for (auto& [slot, object] : Defaults()) ordered.emplace(StreamRank(slot), object.get());
  std::vector<LayoutObject*> objects;
  for (auto& [rank, object] : ordered) objects.push_back(object);
  return WriteKindDefaultsChain(out, objects);
}

sLONG LoadKindDefaults(VLayoutDocument& document, const std::vector<uBYTE>& stream) {
  ClearKindDefaults();
  if (stream.empty()) return 0;
  LayoutObject* first = nullptr;
  // The defaults belong to no form: method code the stream may hold is not stored (the reader
  // would write it into the document's form store, the host's structure, at every start).
  CPseudoResContainer* const store = document.formStore;
  document.formStore = nullptr;
  const sLONG err = ReadObjectChain(document, stream, first);
  document.formStore = store;
  for (LayoutObject* o = first; o;) {
    LayoutObject* next = o->GetNext();
    SetAsKindDefault(*o);
    delete o;
    o = next;
  }
  return err;
}
