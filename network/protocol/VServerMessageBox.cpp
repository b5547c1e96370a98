#include "network/protocol/VServerMessageBox.h"

#include "platform/fundus/VStream.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

VServerMessage::VServerMessage(VValueBag* bag) : fBag(bag) {
  if (fBag) fBag->Retain();
}

VServerMessage::VServerMessage(const VServerMessage& other) : fBag(other.fBag) {
  if (fBag) fBag->Retain();
}

VServerMessage& VServerMessage::operator=(const VServerMessage& other) {
  if (other.fBag) other.fBag->Retain();
  if (fBag) fBag->Release();
  fBag = other.fBag;
  return *this;
}

VServerMessage::~VServerMessage() {
  if (fBag) fBag->Release();
}

VError VServerMessage::WriteToStream(VStream* stream) const {
  if (!fBag) return stream->PutByte('.');
  VError err = stream->PutByte('b');
  if (err == VE_OK) err = fBag->WriteToStream(stream);
  return err;
}

VError VServerMessage::ReadFromStream(VStream* stream) {
  uBYTE tag = 0;
  VError err = stream->GetByte(tag);
  if (err != VE_OK) return err;
  if (tag == '.') return VE_OK;
  if (tag != 'b') return MakeVError(kCOMPONENT_NEXA, 1);
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  err = bag->ReadFromStream(stream);
  if (err != VE_OK) return err;
  *this = VServerMessage(bag.Get());
  return VE_OK;
}

VError VServerMessageBox::WriteToStream(VStream* stream) {
  VError err = stream->PutLong(sLONG(fNumber));
  if (err == VE_OK) err = stream->PutLong(sLONG(fMessages.size()));
  for (const VServerMessage& message : fMessages) {
    if (err != VE_OK) break;
    err = message.WriteToStream(stream);
  }
  fMessages.clear();
  ++fNumber;
  return err;
}

VServerMessageBox* ReadServerMessageBox(VStream* stream) {
  sLONG number = 0, count = 0;
  if (stream->GetLong(number) != VE_OK || stream->GetLong(count) != VE_OK) return nullptr;
  // Every message takes at least its tag byte: a count above the bytes left is a lie.
  if (count < 0 || count > stream->GetRemaining()) return nullptr;
  auto* box = new VServerMessageBox(uLONG(number));
  box->GetMessages().resize(size_t(count));
  for (VServerMessage& message : box->GetMessages())
    if (message.ReadFromStream(stream) != VE_OK) break;
  return box;
}

void VServerMessageBoxObserver::SetLastReceived(uLONG number) {
  std::lock_guard<std::mutex> lock(fLock);
  fLast = number;
  while (!fWaits.empty() && fWaits.begin()->first <= number) {
    fWaits.begin()->second->Unlock();
    fWaits.erase(fWaits.begin());
  }
}

bool VServerMessageBoxObserver::WaitForBox(uLONG number, sLONG timeoutMs) {
  VRefPtr<VSyncEvent> event;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (fLast >= number) return true;
    auto& slot = fWaits[number];
    if (!slot) slot = VRefPtr<VSyncEvent>::Adopt(new VSyncEvent());
    event = slot;
  }
  return event->Lock(timeoutMs);
}

uLONG VServerMessageBoxObserver::GetLastReceived() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fLast;
}
