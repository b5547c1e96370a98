#pragma once
#include <vector>

#include "app/base/VQzEvent.h"

// The events queued for one process, oldest first.
class VQzEventQueue {
 public:
  void Append(VQzEvent* event);  // retains
  bool Remove(VQzEvent* event);  // releases
  nexa::sLONG GetCount() const { return nexa::sLONG(fEvents.size()); }
  bool IsEmpty() const { return fEvents.empty(); }
  VQzEvent* GetAt(nexa::sLONG index) const;  // 0-based
  void Clear();

 private:
  friend class VQzEventIterator;
  // A vector: most processes never queue an event, and an empty one allocates nothing.
  std::vector<nexa::VRefPtr<VQzEvent>> fEvents;
};

// Walks a queue through the events a mask selects; the current event can be removed.
class VQzEventIterator {
 public:
  VQzEventIterator(VQzEventQueue& queue, nexa::uWORD mask) : fQueue(queue), fMask(mask) {}
  VQzEvent* Next();  // null at the end
  void RemoveCurrent();

 private:
  VQzEventQueue& fQueue;
  nexa::uWORD fMask;
  size_t fNext = 0;
  bool fHasCurrent = false;
};
