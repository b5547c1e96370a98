#pragma once
// Drag and drop in the form the text engine speaks: drop targets registered for windows, data
// objects that offer their data by clipboard format in global memory, and the data object of a
// drag of the toolkit (text/plain and text/rtf, the "Rich Text Format").
#include <string>
#include <vector>

#include "legacy/toolbox/text/TextServices.h"
#include "platform/win32/Winspool.h"

namespace win32 {

enum : DWORD { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };
enum : uint16_t { CF_TEXT = 1, CF_UNICODETEXT = 13 };
enum : DWORD { TYMED_HGLOBAL = 1 };

struct FORMATETC {
  uint16_t cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};
struct STGMEDIUM {
  DWORD tymed = 0;
  HGLOBAL hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

// The number of a named clipboard format: the same name, the same number (from 0xC000 up).
UINT RegisterClipboardFormatA(const char* name);

}  // namespace win32

class IDataObject : public IUnknown {
 public:
  // A new global block (the caller frees it) holding the data of the format.
  virtual HRESULT GetData(const win32::FORMATETC& format, win32::STGMEDIUM* out) = 0;
  virtual HRESULT QueryGetData(const win32::FORMATETC& format) = 0;

 protected:
  ~IDataObject() = default;
};

class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(IDataObject* data, DWORD keys, POINT screen, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keys, POINT screen, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keys, POINT screen, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

// The window's drop target (one reference held while registered).
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);
IDropTarget* GetRegisteredDropTarget(HWND window);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100u);

// A data object of texts: 8-bit text (CF_TEXT, Windows-1252), UTF-16 text (CF_UNICODETEXT) and
// RTF (the "Rich Text Format"), each present or not. Starts with one reference.
class VTextDataObject final : public IDataObject {
 public:
  VTextDataObject() = default;
  void SetUnicodeText(const std::u16string& text) { fUnicode = text, fHasUnicode = true; }
  void SetAnsiText(const std::string& text) { fAnsi = text, fHasAnsi = true; }
  void SetRTF(const std::string& rtf) { fRTF = rtf, fHasRTF = true; }
  // From the toolkit's drag or clipboard data: text/rtf and text (UTF-8).
  void SetFromScrapData(const std::vector<uint8_t>* rtf, const std::vector<uint8_t>* utf8Text);

  HRESULT QueryInterface(const GUID& iid, void** out) override;
  uint32_t AddRef() override { return ++fRef; }
  uint32_t Release() override;
  HRESULT GetData(const win32::FORMATETC& format, win32::STGMEDIUM* out) override;
  HRESULT QueryGetData(const win32::FORMATETC& format) override;

 private:
  ~VTextDataObject() = default;
  uint32_t fRef = 1;
  std::u16string fUnicode;
  std::string fAnsi, fRTF;
  bool fHasUnicode = false, fHasAnsi = false, fHasRTF = false;
};

// Whether the data offers text; the text it offers, RTF first (rtf set), then UTF-16, then 8-bit.
bool HasDropText(IDataObject* data);
bool ReadDropText(IDataObject* data, std::u16string& text, std::string& rtf, bool& isRtf);

std::u16string TextServicesFromAnsi(const uint8_t* bytes, size_t count);
std::string TextServicesToAnsi(std::u16string_view text);
