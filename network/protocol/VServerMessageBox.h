#pragma once
// Messages a server sends a client outside the request flow, gathered in numbered boxes. Stream
// form of a box: 32-bit number, 32-bit count, then each message as a tag byte and its payload
// ('b' a value bag in its stream form, '.' empty; 'r', a resource action, is read as an error
// here: this program has no resource actions to carry). The integers follow the stream's swap.
#include <map>
#include <mutex>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VSyncEvent.h"

namespace nexa {
class VStream;
class VValueBag;
}

class VServerMessage {
 public:
  VServerMessage() = default;
  explicit VServerMessage(nexa::VValueBag* bag);
  VServerMessage(const VServerMessage& other);
  VServerMessage& operator=(const VServerMessage& other);
  ~VServerMessage();

  nexa::VError WriteToStream(nexa::VStream* stream) const;
  nexa::VError ReadFromStream(nexa::VStream* stream);
  nexa::VValueBag* GetBag() const { return fBag; }
  bool IsEmpty() const { return !fBag; }

 private:
  nexa::VValueBag* fBag = nullptr;  // retained
};

class VServerMessageBox : public nexa::VRefCountable {
 public:
  explicit VServerMessageBox(nexa::uLONG number = 0) : fNumber(number) {}

  void AddMessage(const VServerMessage& message) { fMessages.push_back(message); }
  // Writes the box, then empties it and moves to the next number, whatever the outcome.
  nexa::VError WriteToStream(nexa::VStream* stream);
  nexa::uLONG GetNumber() const { return fNumber; }
  nexa::sLONG GetCount() const { return nexa::sLONG(fMessages.size()); }
  const VServerMessage& GetMessage(nexa::sLONG index) const { return fMessages[size_t(index)]; }
  std::vector<VServerMessage>& GetMessages() { return fMessages; }

 private:
  nexa::uLONG fNumber;
  std::vector<VServerMessage> fMessages;
};

// A new box read from the stream (one reference), or null when not even its header reads. The
// count is checked against the bytes the stream holds before anything is reserved; reading
// stops at the first bad message, keeping those read before.
VServerMessageBox* ReadServerMessageBox(nexa::VStream* stream);

// The client's record of the boxes received, and the waits for a given box.
class VServerMessageBoxObserver : public nexa::VRefCountable {
 public:
  void SetLastReceived(nexa::uLONG number);
  bool WaitForBox(nexa::uLONG number, nexa::sLONG timeoutMs);
  nexa::uLONG GetLastReceived() const;

 private:
  mutable std::mutex fLock;
  nexa::uLONG fLast = 0;
  std::map<nexa::uLONG, nexa::VRefPtr<nexa::VSyncEvent>> fWaits;
};
