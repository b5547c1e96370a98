#pragma once
// Legacy events in the Macintosh record form, their reference-counted queue and an iterator
// that visits the queued events of chosen kinds.
#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"

namespace oldbox {

// The compatibility layer's event record: 16 bytes, packed, in the machine's byte order.
#pragma pack(push, 1)
struct VEventRecord {
  uWORD what = 0;
  uLONG message = 0;
  uLONG when = 0;
  sWORD whereV = 0;
  sWORD whereH = 0;
  uWORD modifiers = 0;
};
#pragma pack(pop)
static_assert(sizeof(VEventRecord) == 16);

enum : uWORD {
  kEventNull = 0,
  kEventMouseDown = 1,
  kEventMouseUp = 2,
  kEventKeyDown = 3,
  kEventKeyUp = 4,
  kEventAutoKey = 5,
  kEventUpdate = 6,
  kEventActivate = 8,
  kEventSystem = 15,
  kEventHighLevel = 23,
  kEventCompositionEnd = 44,
};

enum : uWORD {
  kModCommand = 0x0100,
  kModShift = 0x0200,
  kModCapsLock = 0x0400,
  kModOption = 0x0800,
  kModControl = 0x1000,
};

class VQzEvent : public VObject {
 public:
  VQzEvent();
  VQzEvent(const VQzEvent& other);
  explicit VQzEvent(const VEventRecord& record);
  VQzEvent(const VEventRecord& record, const VNativeMessage& message);
  ~VQzEvent() override;
  VQzEvent& operator=(const VQzEvent&) = delete;

  virtual bool Execute() { return false; }

  // The new count; 0 for null.
  static sLONG Retain(VQzEvent* event);
  // The decremented count; the release that finds the count at 1 deletes the event.
  static sLONG Release(VQzEvent* event);

  bool ExecuteOnce();
  void SetNext(VQzEvent* event);
  VQzEvent* GetNext() const { return fNext; }
  // The next one without touching the counts (the queue hands its reference over).
  void TakeNext(VQzEvent* event) { fNext = event; }

  const VEventRecord& GetRecord() const { return *fRecord; }
  VEventRecord& GetRecord() { return *fRecord; }
  const VNativeMessage& GetNativeMessage() const { return fMessage; }
  uWORD GetKind() const { return fRecord->what; }
  sLONG GetRefCount() const { return fRefCount; }
  sLONG GetSerial() const { return fSerial; }
  bool IsExecuted() const { return fExecuted; }
  bool IsKeyEvent() const { return fKeyFlag; }
  UniChar GetCharacter() const { return fCharacter; }

 protected:
  VNativeMessage fMessage{};
  VEventRecord* fRecord = nullptr;
  VQzEvent* fNext = nullptr;
  sLONG fRefCount = 1;
  bool fExecuted = false;
  UniChar fCharacter = 0;
  bool fKeyFlag = false;
  sLONG fSerial = 0;

 private:
  void Init();
};

class VQzEventQueue : public VObject {
 public:
  VQzEventQueue() = default;
  ~VQzEventQueue() override;
  VQzEventQueue(const VQzEventQueue&) = delete;
  VQzEventQueue& operator=(const VQzEventQueue&) = delete;

  void Append(VQzEvent* event);
  // The head with the queue's reference, now the caller's; null when empty.
  VQzEvent* RemoveFirst();
  // Unlinks the event that follows previous; its reference passes to the caller.
  void RemoveAfter(VQzEvent* event, VQzEvent* previous);
  sLONG Count() const;
  VQzEvent* GetHead() const { return fHead; }
  VQzEvent* GetTail() const { return fTail; }

 private:
  VQzEvent* fHead = nullptr;
  VQzEvent* fTail = nullptr;
};

// Whether the kind passes the mask: 0xFFFF every kind, else bit (kind) for 0 to 15 and bit
// 0x0400 for kind 23.
bool EventKindPassesMask(uWORD kind, uWORD mask);

class VQzEventIterator : public VObject {
 public:
  VQzEventIterator(VQzEventQueue* queue, uWORD mask);
  VQzEvent* GetCurrent() const { return fCurrent; }
  VQzEvent* Next();
  // The current event with a reference the caller owns, or null.
  VQzEvent* RemoveCurrent();
  bool IsEnded() const { return fQueue == nullptr; }

 private:
  // The first passing event from event on; previous is the one before event.
  void SearchFrom(VQzEvent* event, VQzEvent* previous);

  VQzEventQueue* fQueue;
  VQzEvent* fCurrent = nullptr;
  VQzEvent* fPrevious = nullptr;
  uWORD fMask;
};

}  // namespace oldbox
