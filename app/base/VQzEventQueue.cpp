#include "app/base/VQzEventQueue.h"

void VQzEventQueue::Append(VQzEvent* event) {
  if (event) fEvents.emplace_back(event);
}

bool VQzEventQueue::Remove(VQzEvent* event) {
  for (auto it = fEvents.begin(); it != fEvents.end(); ++it) {
    if (it->Get() == event) {
      fEvents.erase(it);
      return true;
    }
  }
  return false;
}

VQzEvent* VQzEventQueue::GetAt(nexa::sLONG index) const {
  return index >= 0 && size_t(index) < fEvents.size() ? fEvents[size_t(index)].Get() : nullptr;
}

void VQzEventQueue::Clear() { fEvents.clear(); }

VQzEvent* VQzEventIterator::Next() {
  fHasCurrent = false;
  while (fNext < fQueue.fEvents.size()) {
    VQzEvent* event = fQueue.fEvents[fNext++].Get();
    if (EventMaskSelects(fMask, event->GetKind())) {
      fHasCurrent = true;
      return event;
    }
  }
  return nullptr;
}

void VQzEventIterator::RemoveCurrent() {
  if (!fHasCurrent) return;
  fQueue.fEvents.erase(fQueue.fEvents.begin() + long(fNext - 1));
  --fNext;
  fHasCurrent = false;
}
