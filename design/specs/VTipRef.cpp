#include "design/specs/VTipRef.h"

#include <cstring>
#include <vector>

#include "platform/fundus/VLong.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

const VString& HelpTipElement() {
  static const VString name("help_tip");
  return name;
}

VTipRef& SharedEmpty() {
  // Never destroyed: readers hand it out from static destructors' time on as well.
  static VTipRef* const shared = new VTipRef();
  return *shared;
}

}  // namespace

sLONG VTipRef::Retain(const char*) const { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

sLONG VTipRef::Release(const char*) const {
  const sLONG left = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0 && this != &SharedEmpty()) delete this;
  return left;
}

VTipRef* VTipRef::RetainSharedEmpty() {
  VTipRef& shared = SharedEmpty();
  shared.Retain();
  return &shared;
}

VTipRef* VTipRef::ReadFromChunk(IFFGroupContext* chunk, sLONG& outError) {
  outError = 0;
  if (!chunk || IFFChunkBytesLeft(chunk) <= 0) return RetainSharedEmpty();
  sWORD number = 0;
  if ((outError = IFFReadWords(chunk, &number, 2)) != 0) return RetainSharedEmpty();
  if (number < -1) number = 0;
  if (number != -1) return number == 0 ? RetainSharedEmpty() : new VTipRef(sLONG(number), 0, 0);
  uWORD count = 0;
  if ((outError = IFFReadWords(chunk, &count, 2)) != 0 || count == 0) return RetainSharedEmpty();
  std::vector<UniChar> units(count);
  if ((outError = IFFReadWords(chunk, units.data(), sLONG(count) * 2)) != 0) return RetainSharedEmpty();
  return new VTipRef(sLONG(-1), 0, 0, VString(units.data(), sLONG(count)));
}

sLONG VTipRef::WriteToChunk(IFFGroupContext* chunk) const {
  if (!chunk) return 0;
  sLONG err = IFFWriteWord(chunk, id);
  if (err != 0 || id != -1) return err;
  // The count is a 16-bit word: a longer text is cut rather than written with a wrong count.
  const sLONG count = text.GetLength() > 0xFFFF ? 0xFFFF : text.GetLength();
  err = IFFWriteWord(chunk, sWORD(uWORD(count)));
  for (sLONG i = 0; i < count && err == 0; ++i) err = IFFWriteWord(chunk, sWORD(text[i]));
  return err;
}

VTipRef* VTipRef::ReadFromLegacyRecord(const uBYTE*& ioCursor, const uBYTE* end) {
  auto word = [&](sLONG at) {
    sWORD w = 0;
    if (ioCursor + at + 2 <= end) std::memcpy(&w, ioCursor + at, 2);
    return w;
  };
  if (!ioCursor || ioCursor + 2 > end) return RetainSharedEmpty();
  if (word(0) != -2 || ioCursor + 6 > end) {
    ioCursor += 2;
    return RetainSharedEmpty();
  }
  const sWORD number = word(2);
  ioCursor += 6;
  return number <= 0 ? RetainSharedEmpty() : new VTipRef(sLONG(number), 0, 0);
}

VTipRef* VTipRef::LoadFromBag(const VValueBag& bag) {
  const VValueBag* element = bag.GetElement(HelpTipElement());
  if (!element) return RetainSharedEmpty();
  sLONG number = 0;
  if (element->GetLong(VString("id"), number))
    return number < 1 || number > 0x7FFF ? RetainSharedEmpty() : new VTipRef(number, 0, 0);
  VString name;
  if (element->GetString(VString("name"), name) && !name.IsEmpty()) return new VTipRef(sLONG(-1), 0, 0, name);
  return RetainSharedEmpty();
}

bool VTipRef::SaveToBag(VValueBag& bag) const {
  bag.RemoveElements(HelpTipElement());
  if (IsEmpty()) return false;
  VValueBag* element = bag.AddElement(HelpTipElement());
  if (id == -1)
    element->SetString(VString("name"), text);
  else
    element->SetLong(VString("id"), id);
  return true;
}
