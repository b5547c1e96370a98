#pragma once
// The drop target the text host registers for its window: the text services' own target, except
// that a window without the keyboard focus only takes copies, and a drop onto it is offered to
// the engine's owner first (notification 0x500), which may take it.
#include "legacy/toolbox/text/TextDropTarget.h"

class CTxtWinHost;

// What the drop notification carries: the unused header words, the text, its length in bytes,
// its kind (1 8-bit text, 2 RTF, 3 UTF-16 text) and the drop point in client coordinates.
struct VTextDropNotification {
  uintptr_t header[3] = {};
  const void* text = nullptr;
  int length = 0;
  int kind = 0;
  int x = 0, y = 0;
};
constexpr DWORD kTextDropNotification = 0x500;

class IMyDropTarget final : public IDropTarget {
 public:
  // Holds a reference of inner.
  IMyDropTarget(IDropTarget* inner, CTxtWinHost* host, HWND window);

  HRESULT QueryInterface(const GUID& iid, void** out) override;
  uint32_t AddRef() override { return uint32_t(++refCount); }
  uint32_t Release() override;
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINT screen, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINT screen, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keys, POINT screen, DWORD* effect) override;

 private:
  ~IMyDropTarget();
  int refCount = 1;
  IDropTarget* inner;
  CTxtWinHost* host;
  HWND window;
  HRESULT enterResult = win32::S_FALSE;
};
