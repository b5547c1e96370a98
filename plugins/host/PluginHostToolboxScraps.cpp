#include "plugins/host/PluginHostToolboxScraps.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VDragContext.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/Scrap.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/PluginHostToolboxServices.h"

using nexa::VScrap;
using nexa::VString;

namespace {

constexpr int16_t kScRefused = -1, kScNoMemory = -108;

// The scrap the caller names: the clipboard's, or the drag's being handled; none else.
VScrap* ScrapOf(const QzHostCallBlockUni& u) {
  if (!u.objects[1]) return nullptr;
  if (u.objects[1] == VScrap::GetPublicScrap()) return VScrap::GetPublicScrap();
  VDragContext* drag = VDragContext::GetCurrent();
  return drag && drag->GetScrap() == u.objects[1] ? drag->GetScrap() : nullptr;
}

// What a legacy type name stands for on the scrap.
struct ScrapType {
  enum Form { kUnicode, kMacText, kPicture, kRaw } form = kRaw;
  nexa::ScrapKind kind = 0;
};

uint32_t CodeOf(const VString& name) {
  uint32_t code = 0;
  for (nexa::sLONG i = 0; i < 4; ++i) code = (code << 8) | (name[i] & 0xFF);
  return code;
}

// Kind 0: a kind the scrap never held (and none made up for a mere question).
ScrapType TypeOf(const VString& name, bool adding) {
  ScrapType type;
  bool fourBytes = name.GetLength() == 4;
  for (nexa::sLONG i = 0; fourBytes && i < 4; ++i) fourBytes = name[i] <= 0xFF;
  if (fourBytes && CodeOf(name) == vuzorere::kScrapUnicodeText) return {ScrapType::kUnicode, nexa::kScrapCodeText};
  if (fourBytes && CodeOf(name) == vuzorere::kScrapText) return {ScrapType::kMacText, nexa::kScrapCodeText};
  if (fourBytes && CodeOf(name) == vuzorere::kScrapPicture) return {ScrapType::kPicture, nexa::kScrapCodePicture};
  const VString identifier = fourBytes ? VString(std::string_view(vuzorere::ScrapMimeType(CodeOf(name)))) : name;
  type.kind = identifier.IsEmpty() ? 0 : nexa::VScrapKindManager::Get()->GetCode(identifier, adding);
  return type;
}

// The scrap's picture; false when it holds none.
bool ReadPicture(const VScrap& scrap, nexa::VPicture& out) {
  std::vector<uint8_t> stored;
  if (!scrap.GetPicture(stored) || stored.empty()) return false;
  nexa::VConstPtrStream stream(stored.data(), nexa::VSize(stored.size()));
  const bool read = stream.OpenReading() == nexa::VE_OK && out.ReadFromStream(&stream) == nexa::VE_OK;
  stream.CloseReading();
  return read && !out.IsEmpty();
}

// The picture becomes the scrap's; false for an empty one, or one the scrap refuses.
bool WritePicture(VScrap& scrap, const nexa::VPicture& picture) {
  if (picture.IsEmpty()) return false;
  nexa::VPtrStream stream;
  if (stream.OpenWriting() != nexa::VE_OK) return false;
  const bool written = picture.WriteToStream(&stream) == nexa::VE_OK;
  stream.CloseWriting();
  return written && scrap.PutData(nexa::kScrapCodePicture, stream.GetDataPtr(), stream.GetDataSize());
}

// The scrap's data of the type in the legacy form; false when it has none.
bool ReadType(const VScrap& scrap, const ScrapType& type, std::vector<uint8_t>& out) {
  out.clear();
  if (type.kind == 0) return false;
  switch (type.form) {
    case ScrapType::kUnicode:
    case ScrapType::kMacText: {
      VString text;
      if (!scrap.GetText(text)) return false;
      if (type.form == ScrapType::kUnicode) {
        const auto* units = reinterpret_cast<const uint8_t*>(text.GetCPointer());
        out.assign(units, units + size_t(text.GetLength()) * sizeof(nexa::UniChar));
        return true;
      }
      std::string bytes;
      if (!VStringToMacBytes(text, bytes)) return false;
      out.assign(bytes.begin(), bytes.end());
      return true;
    }
    case ScrapType::kPicture: {
      nexa::VPicture picture;
      std::vector<nexa::uBYTE> pict;
      if (!ReadPicture(scrap, picture) || !picture.GetPicHandle(pict)) return false;
      out.assign(pict.begin(), pict.end());
      return true;
    }
    case ScrapType::kRaw: return scrap.GetData(type.kind, out);
  }
  return false;
}

// The legacy bytes put under the type; false when the scrap refuses them.
bool WriteType(VScrap& scrap, const ScrapType& type, const uint8_t* bytes, size_t size) {
  if (type.kind == 0) return false;
  switch (type.form) {
    case ScrapType::kUnicode: {
      VString text;
      for (size_t i = 0; i + 2 <= size; i += 2) {
        nexa::UniChar unit;
        std::memcpy(&unit, bytes + i, 2);
        text.AppendUniChar(unit);
      }
      return scrap.PutText(text);
    }
    case ScrapType::kMacText: {
      // The toolbox puts its text twice, as 'utxt' then 'TEXT': a text already there that reads
      // as these legacy bytes stays, with the characters the legacy set lacks.
      VString held;
      std::string heldBytes;
      if (scrap.GetText(held) && VStringToMacBytes(held, heldBytes) &&
          heldBytes == std::string(reinterpret_cast<const char*>(bytes), size))
        return true;
      VString text;
      return MacStringToVString(bytes, nexa::sLONG(size), text) && scrap.PutText(text);
    }
    case ScrapType::kPicture: {
      nexa::VPicture picture;
      if (size > 0) picture.FromMacPicHandle(bytes, nexa::VSize(size));
      return WritePicture(scrap, picture);
    }
    case ScrapType::kRaw: return scrap.PutData(type.kind, bytes, size);
  }
  return false;
}

VString NameOf(const QzHostCallBlockUni& u) {
  VString name;
  UnitsToText(u.name, 256, name);
  return name;
}

}  // namespace

bool DispatchToolboxScrapSelector(int16_t selector, QzHostCallBlockUni& u) {
  if ((selector < 621 || selector > 624) && selector != 665 && selector != 638 && selector != 646) return false;
  QzHostCallBlock& b = u.legacy;
  // 646 without a picture of the host's changes nothing.
  nexa::VPicture* given = IsHandedOutPicture(u.objects[0]) ? static_cast<nexa::VPicture*>(u.objects[0]) : nullptr;
  if (selector == 646 && !given) return true;
  if (selector == 638) u.objects[0] = nullptr;
  VScrap* scrap = ScrapOf(u);
  if (!scrap) {
    b.error = kScRefused;
    return true;
  }
  std::vector<uint8_t> data;
  switch (selector) {
    case 621: b.long2 = ReadType(*scrap, TypeOf(NameOf(u), false), data) ? 1 : 0; return true;
    case 623: b.long2 = ReadType(*scrap, TypeOf(NameOf(u), false), data) ? int32_t(data.size()) : 0; return true;
    case 622: {
      b.handle = nullptr;
      if (ReadType(*scrap, TypeOf(NameOf(u), false), data) && !AnswerBytesHandle(b.handle, data.data(), data.size()))
        b.error = kScNoMemory;
      return true;
    }
    case 624: {
      // The count is the caller's: no more than its handle holds.
      auto handle = static_cast<vuzorere::Handle>(b.handle);
      const vuzorere::Size held = handle ? vuzorere::GetHandleSize(handle) : 0;
      if (!handle || vuzorere::MemError() != vuzorere::noErr || b.long2 < 0 || b.long2 > held) {
        b.error = kScRefused;
        return true;
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(*handle);
      b.error = WriteType(*scrap, TypeOf(NameOf(u), true), bytes, size_t(b.long2)) ? 0 : kScRefused;
      return true;
    }
    case 638: {
      // The data a scrap gives is its picture, a new one for the caller.
      auto picture = std::make_unique<nexa::VPicture>();
      if (ReadPicture(*scrap, *picture)) u.objects[0] = HandOutPicture(picture.release());
      return true;
    }
    case 646: b.error = WritePicture(*scrap, *given) ? 0 : kScRefused; return true;
    default: b.error = scrap->Clear() ? 0 : kScRefused; return true;  // 665
  }
}
