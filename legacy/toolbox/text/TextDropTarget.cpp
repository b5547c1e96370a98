#include "legacy/toolbox/text/TextDropTarget.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/fundus/VString.h"

namespace win32 {

UINT RegisterClipboardFormatA(const char* name) {
  static std::map<std::string, UINT> formats;
  if (!name || !*name) return 0;
  auto [it, added] = formats.emplace(name, UINT(0xC000 + formats.size()));
  return it->second;
}

}  // namespace win32

using namespace win32;

namespace {

std::map<HWND, IDropTarget*>& DropTargets() {
  static std::map<HWND, IDropTarget*> targets;
  return targets;
}

HGLOBAL BlockOf(const void* bytes, size_t size, size_t zeros) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + zeros);
  if (!block) return nullptr;
  if (void* p = GlobalLock(block)) {
    if (size) std::memcpy(p, bytes, size);
    GlobalUnlock(block);
  }
  return block;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!IsWindow(window) || !target) return E_INVALIDARG;
  auto& all = DropTargets();
  if (all.count(window)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  all[window] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto& all = DropTargets();
  auto it = all.find(window);
  if (it == all.end()) return DRAGDROP_E_NOTREGISTERED;
  IDropTarget* target = it->second;
  all.erase(it);
  target->Release();
  return S_OK;
}

IDropTarget* GetRegisteredDropTarget(HWND window) {
  auto it = DropTargets().find(window);
  return it == DropTargets().end() ? nullptr : it->second;
}

void VTextDataObject::SetFromScrapData(const std::vector<uint8_t>* rtf, const std::vector<uint8_t>* utf8Text) {
  if (rtf && !rtf->empty()) SetRTF(std::string(rtf->begin(), rtf->end()));
  if (utf8Text) {
    const nexa::VString text(std::string(utf8Text->begin(), utf8Text->end()).c_str());
    SetUnicodeText(std::u16string(text.View()));
  }
}

HRESULT VTextDataObject::QueryInterface(const GUID& iid, void** out) {
  return QueryOneInterface(static_cast<IDataObject*>(this), IID_IUnknown, iid, out);
}

uint32_t VTextDataObject::Release() {
  const uint32_t r = --fRef;
  if (r == 0) delete this;
  return r;
}

HRESULT VTextDataObject::QueryGetData(const FORMATETC& format) {
  if (format.tymed != TYMED_HGLOBAL) return E_INVALIDARG;
  if (format.cfFormat == CF_UNICODETEXT && fHasUnicode) return S_OK;
  if (format.cfFormat == CF_TEXT && (fHasAnsi || fHasUnicode)) return S_OK;
  if (format.cfFormat == RegisterClipboardFormatA("Rich Text Format") && fHasRTF) return S_OK;
  return S_FALSE;
}

HRESULT VTextDataObject::GetData(const FORMATETC& format, STGMEDIUM* out) {
  if (!out) return E_INVALIDARG;
  if (QueryGetData(format) != S_OK) return E_FAIL;
  HGLOBAL block = nullptr;
  if (format.cfFormat == CF_UNICODETEXT) {
    block = BlockOf(fUnicode.data(), fUnicode.size() * 2, 2);
  } else if (format.cfFormat == CF_TEXT) {
    const std::string ansi = fHasAnsi ? fAnsi : TextServicesToAnsi(fUnicode);
    block = BlockOf(ansi.data(), ansi.size(), 1);
  } else {
    block = BlockOf(fRTF.data(), fRTF.size(), 1);
  }
  if (!block) return E_OUTOFMEMORY;
  out->tymed = TYMED_HGLOBAL;
  out->hGlobal = block;
  out->pUnkForRelease = nullptr;
  return S_OK;
}

bool HasDropText(IDataObject* data) {
  if (!data) return false;
  for (uint16_t f : {uint16_t(RegisterClipboardFormatA("Rich Text Format")), uint16_t(CF_UNICODETEXT), uint16_t(CF_TEXT)}) {
    FORMATETC fe;
    fe.cfFormat = f;
    if (data->QueryGetData(fe) == S_OK) return true;
  }
  return false;
}

bool ReadDropText(IDataObject* data, std::u16string& text, std::string& rtf, bool& isRtf) {
  text.clear();
  rtf.clear();
  isRtf = false;
  if (!data) return false;
  const uint16_t formats[] = {uint16_t(RegisterClipboardFormatA("Rich Text Format")), CF_UNICODETEXT, CF_TEXT};
  for (uint16_t f : formats) {
    FORMATETC fe;
    fe.cfFormat = f;
    STGMEDIUM medium;
    if (data->GetData(fe, &medium) != S_OK || !medium.hGlobal) continue;
    const size_t size = GlobalSize(medium.hGlobal);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(medium.hGlobal));
    if (bytes) {
      if (f == CF_UNICODETEXT) {
        size_t n = 0;
        while (n + 1 < size && (bytes[n] || bytes[n + 1])) n += 2;
        text.resize(n / 2);
        std::memcpy(text.data(), bytes, n);
      } else {
        const size_t n = strnlen(reinterpret_cast<const char*>(bytes), size);
        if (f == CF_TEXT) {
          text = TextServicesFromAnsi(bytes, n);
        } else {
          rtf.assign(reinterpret_cast<const char*>(bytes), n);
          isRtf = true;
        }
      }
      GlobalUnlock(medium.hGlobal);
    }
    GlobalFree(medium.hGlobal);
    return bytes != nullptr;
  }
  return false;
}
