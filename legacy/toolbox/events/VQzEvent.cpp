#include "legacy/toolbox/events/VQzEvent.h"

#include "platform/vuzorere/MacSystem.h"

namespace oldbox {

namespace {
sLONG gEventSerial = 0;
}  // namespace

void VQzEvent::Init() {
  fSerial = ++gEventSerial;
  fKeyFlag = fRecord->what == kEventKeyDown || fRecord->what == kEventAutoKey;
}

VQzEvent::VQzEvent() : fRecord(new VEventRecord) { Init(); }

VQzEvent::VQzEvent(const VQzEvent& other)
    : VObject(), fMessage(other.fMessage), fRecord(new VEventRecord(*other.fRecord)) {
  Init();
}

VQzEvent::VQzEvent(const VEventRecord& record) : fRecord(new VEventRecord(record)) { Init(); }

VQzEvent::VQzEvent(const VEventRecord& record, const VNativeMessage& message)
    : fMessage(message), fRecord(new VEventRecord(record)) {
  Init();
}

VQzEvent::~VQzEvent() {
  SetNext(nullptr);
  delete fRecord;
}

sLONG VQzEvent::Retain(VQzEvent* event) {
  if (!event) return 0;
  return ++event->fRefCount;
}

sLONG VQzEvent::Release(VQzEvent* event) {
  if (!event) return 0;
  const sLONG count = event->fRefCount - 1;
  if (count < 1)
    delete event;
  else
    event->fRefCount = count;
  return count;
}

bool VQzEvent::ExecuteOnce() {
  if (fExecuted) return true;
  const bool result = Execute();
  fExecuted = true;
  return result;
}

void VQzEvent::SetNext(VQzEvent* event) {
  Retain(event);
  VQzEvent* old = fNext;
  fNext = event;
  Release(old);
}

// ---- The queue

VQzEventQueue::~VQzEventQueue() {
  while (VQzEvent* event = RemoveFirst()) VQzEvent::Release(event);
}

void VQzEventQueue::Append(VQzEvent* event) {
  if (!event) return;
  if (!fHead) {
    VQzEvent::Retain(event);
    fHead = fTail = event;
    return;
  }
  fTail->SetNext(event);
  fTail = event;
}

VQzEvent* VQzEventQueue::RemoveFirst() {
  VQzEvent* head = fHead;
  if (!head) return nullptr;
  // The link's reference on the next one becomes the queue's.
  fHead = head->GetNext();
  head->TakeNext(nullptr);
  if (fTail == head) fTail = nullptr;
  return head;
}

void VQzEventQueue::RemoveAfter(VQzEvent* event, VQzEvent* previous) {
  if (!event || !previous || previous->GetNext() != event) return;
  // The previous one's reference on the event passes to the caller; the event's reference on
  // its next one passes to the previous.
  previous->TakeNext(event->GetNext());
  event->TakeNext(nullptr);
  if (fTail == event) fTail = previous;
}

sLONG VQzEventQueue::Count() const {
  sLONG count = 0;
  for (VQzEvent* e = fHead; e; e = e->GetNext()) ++count;
  return count;
}

// ---- The iterator

bool EventKindPassesMask(uWORD kind, uWORD mask) {
  if (mask == 0xFFFF) return true;
  if (kind <= 15) return (mask & (1u << kind)) != 0;
  if (kind == kEventHighLevel) return (mask & 0x0400) != 0;
  return false;
}

VQzEventIterator::VQzEventIterator(VQzEventQueue* queue, uWORD mask) : fQueue(queue), fMask(mask) {
  if (fQueue) SearchFrom(fQueue->GetHead(), nullptr);
}

void VQzEventIterator::SearchFrom(VQzEvent* event, VQzEvent* previous) {
  while (event && !EventKindPassesMask(event->GetKind(), fMask)) {
    previous = event;
    event = event->GetNext();
  }
  fCurrent = event;
  fPrevious = event ? previous : nullptr;
  if (!event) fQueue = nullptr;
}

VQzEvent* VQzEventIterator::Next() {
  if (!fQueue) return nullptr;
  if (fCurrent)
    SearchFrom(fCurrent->GetNext(), fCurrent);
  else
    SearchFrom(fQueue->GetHead(), nullptr);
  return fCurrent;
}

VQzEvent* VQzEventIterator::RemoveCurrent() {
  VQzEvent* event = fCurrent;
  if (!event || !fQueue) return nullptr;
  if (fPrevious) {
    fQueue->RemoveAfter(event, fPrevious);
    fCurrent = fPrevious;
    // The one before the new current is unknown here; a removal right after Next finds it
    // again by walking from the head.
    fPrevious = nullptr;
    for (VQzEvent* e = fQueue->GetHead(); e && e != fCurrent; e = e->GetNext()) fPrevious = e;
  } else {
    fQueue->RemoveFirst();
    fCurrent = nullptr;
  }
  return event;
}

}  // namespace oldbox
