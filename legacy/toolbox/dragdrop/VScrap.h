#pragma once
// Places that hold typed data for the user: the clipboard (one for the process) and the data
// of a drag. Types are named; a four-character code stands as its four characters ('TEXT',
// 'PICT', 'utxt'). The base builds text and pictures on four primitives that each scrap carries
// out through the engine: the host's scrap requests when a host gave its entry point (-621 to
// -665), else the compatibility layer's clipboard over the window server's.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VDragDropDragger;
class VImageData;
class VString;

class VScrap : public VObject {
 public:
  virtual sLONG CountAvailableTypes() = 0;
  virtual bool HasTypeNamed(const VString& name) = 0;
  virtual bool HasType(uLONG code);
  // A new handle of the toolbox memory manager the caller owns, or null.
  virtual VHandle GetDataNamed(const VString& name) = 0;
  virtual VHandle GetData(uLONG code);
  virtual sLONG QueryTypeNamed(const VString& name) = 0;
  virtual sLONG QueryType(uLONG code);
  virtual bool PutDataNamed(const VString& name, const void* data, sLONG size) = 0;
  virtual bool PutData(uLONG code, const void* data, sLONG size);
  // A QuickDraw picture as 'PICT'; another kind converted to one first; kind 109 (a picture
  // of the host) only through the host.
  virtual bool PutPicture(const VImageData& picture);
  // A new picture the caller owns, null when there is none.
  virtual VImageData* GetPicture();
  // Offers 'utxt' and 'TEXT'.
  virtual bool PutText(const VString& text);
  // 'utxt' before 'TEXT'; false when neither is there.
  virtual bool GetTextInto(VString& text);
  // A new text (UTF-16 from 'utxt', Mac characters from 'TEXT'), null for neither.
  virtual VString* GetText();

  static void CodeToName(uLONG code, VString& name);
};

// The host requests on a scrap the host handed out, or the layer's clipboard without a host.
class VHostScrap : public VScrap {
 public:
  sLONG CountAvailableTypes() override { return 0; }
  bool HasTypeNamed(const VString& name) override;
  VHandle GetDataNamed(const VString& name) override;
  sLONG QueryTypeNamed(const VString& name) override;
  bool PutDataNamed(const VString& name, const void* data, sLONG size) override;
  // The host's scrap object; null for none.
  void* GetReference() const { return fReference; }

 protected:
  void* fReference = nullptr;
  // Drag scraps have no clipboard of their own to fall back on.
  bool fClipboardWithoutHost = true;
};

class VClipScrap : public VHostScrap {
 public:
  // Registers 'TEXT' and 'PICT'; asks the host for the clipboard's scrap.
  VClipScrap();

  void RegisterType(uLONG code);
  void UnregisterType(uLONG code);
  // Marks each registered type available or not; how many are.
  sLONG CountAvailableTypes() override;
  // The code of the n-th (1-based) type found available by the last count, 0 past them.
  uLONG GetAvailableType(sLONG n) const;
  bool Clear();

  // The toolbox's one clipboard, made at start-up; null before.
  static VClipScrap* GetProcessScrap();
  static void SetProcessScrap(VClipScrap* scrap);

 private:
  struct Entry {
    uLONG code;
    sWORD uses;
    bool available;
  };
  std::vector<Entry> fTypes;
};

// The data of a drag: the host's drag scrap (-631) for drags the host carries; a drag that
// stays in the program keeps its data with the dragger.
class VDragScrap : public VHostScrap {
 public:
  explicit VDragScrap(VDragDropDragger* dragger);

  bool HasTypeNamed(const VString& name) override;
  VHandle GetDataNamed(const VString& name) override;
  sLONG QueryTypeNamed(const VString& name) override;
  bool PutDataNamed(const VString& name, const void* data, sLONG size) override;

 private:
  bool Local() const { return fReference == nullptr; }
  const std::vector<uBYTE>* Find(const VString& name) const;

  VDragDropDragger* fDragger = nullptr;
  std::vector<std::pair<std::vector<UniChar>, std::vector<uBYTE>>> fLocal;
};

}  // namespace oldbox
