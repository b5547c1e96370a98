#pragma once
// The drag and drop settings of a form object: whether it can be dragged and take drops, whether
// the platform does either on its own, a size value, and the kinds it offers and accepts.
#include <vector>

#include "platform/fundus/VString.h"

struct VDragDropSettings {
  bool draggable = false;
  bool droppable = false;
  bool automaticDrag = false;
  bool automaticDrop = false;
  nexa::sLONG sizeValue = 0;
  // The kinds of content a drop may carry, as bits (a plug-in area sets it); 0 for any.
  nexa::sLONG acceptedContent = 0;
  std::vector<nexa::VString> dragKinds;
  std::vector<nexa::VString> dropKinds;

  void AddDragKind(const nexa::VString& kind) {
    if (!kind.IsEmpty()) dragKinds.push_back(kind);
  }
  void AddDropKind(const nexa::VString& kind) {
    if (!kind.IsEmpty()) dropKinds.push_back(kind);
  }
};
