#include "legacy/toolbox/text/IMyDropTarget.h"

#include <cstring>
#include <string>

#include "legacy/toolbox/text/CTxtWinHost.h"

using namespace win32;

IMyDropTarget::IMyDropTarget(IDropTarget* innerTarget, CTxtWinHost* owner, HWND w)
    : inner(innerTarget), host(owner), window(w) {
  if (inner) inner->AddRef();
}

IMyDropTarget::~IMyDropTarget() {
  if (inner) inner->Release();
}

HRESULT IMyDropTarget::QueryInterface(const GUID& iid, void** out) {
  return QueryOneInterface(static_cast<IDropTarget*>(this), IID_IDropTarget, iid, out);
}

uint32_t IMyDropTarget::Release() {
  const int r = --refCount;
  if (r == 0) delete this;
  return uint32_t(r < 0 ? 0 : r);
}

HRESULT IMyDropTarget::DragEnter(IDataObject* data, DWORD keys, POINT screen, DWORD* effect) {
  if (!inner) return E_UNEXPECTED;
  if (GetFocus() != window && effect) *effect = DROPEFFECT_COPY;
  enterResult = inner->DragEnter(data, keys, screen, effect);
  return enterResult;
}

HRESULT IMyDropTarget::DragOver(DWORD keys, POINT screen, DWORD* effect) {
  if (!inner) return E_UNEXPECTED;
  if (GetFocus() != window && effect) *effect = DROPEFFECT_COPY;
  return inner->DragOver(keys, screen, effect);
}

HRESULT IMyDropTarget::DragLeave() {
  if (inner && enterResult == S_OK) return inner->DragLeave();
  return S_OK;
}

HRESULT IMyDropTarget::Drop(IDataObject* data, DWORD keys, POINT screen, DWORD* effect) {
  const bool focused = GetFocus() == window;
  if (!focused && effect) *effect = DROPEFFECT_COPY;
  static const UINT rtfFormat = RegisterClipboardFormatA("Rich Text Format");
  if (!inner) return E_UNEXPECTED;
  if (focused || !data) return inner->Drop(data, keys, screen, effect);
  // RTF first, then UTF-16 text, then 8-bit text.
  const struct {
    uint16_t format;
    int kind;
  } tries[] = {{uint16_t(rtfFormat), 2}, {CF_UNICODETEXT, 3}, {CF_TEXT, 1}};
  for (const auto& t : tries) {
    FORMATETC fe;
    fe.cfFormat = t.format;
    STGMEDIUM medium;
    if (data->GetData(fe, &medium) != S_OK || !medium.hGlobal) continue;
    const size_t size = GlobalSize(medium.hGlobal);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(medium.hGlobal));
    bool taken = false;
    if (bytes) {
      POINT client = screen;
      host->TxScreenToClient(&client);
      VTextDropNotification n;
      n.text = bytes;
      n.kind = t.kind;
      if (t.kind == 3) {
        size_t units = 0;
        while (2 * units + 1 < size && (bytes[2 * units] || bytes[2 * units + 1])) ++units;
        n.length = int(2 * units);
      } else {
        n.length = int(strnlen(reinterpret_cast<const char*>(bytes), size));
      }
      n.x = client.x;
      n.y = client.y;
      taken = host->TxNotify(kTextDropNotification, &n) == 0;
      GlobalUnlock(medium.hGlobal);
    }
    GlobalFree(medium.hGlobal);
    if (taken) {
      // The owner took the drop: the text here is as it was, and a move must not delete its source.
      if (effect) *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    return inner->Drop(data, keys, screen, effect);
  }
  return inner->Drop(data, keys, screen, effect);
}
