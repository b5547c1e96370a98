#include "legacy/toolbox/graphics/VQT_IEComponentInfo.h"

#include <algorithm>
#include <new>

#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"

namespace oldbox {

namespace {

constexpr sLONG kQTVersion3 = 0x03000000, kQTVersion4 = 0x04000000;

// A length-prefixed text in a QuickTime handle, in the character set; empty for a handle shorter
// than its length byte says.
void SetFromPascalHandle(VString& out, QTHandle handle, sLONG charSet) {
  const sLONG size = GetQuickTimeHandleSize(handle);
  const char* bytes = LockQuickTimeHandle(handle);
  uBYTE text[256] = {};
  if (bytes && size > 0) {
    text[0] = uBYTE(std::min<sLONG>(uBYTE(bytes[0]), size - 1));
    std::copy(bytes + 1, bytes + 1 + text[0], text + 1);
  }
  UnlockQuickTimeHandle(handle);
  out.SetPString(text, charSet);
}

QTHandle EmptyPascalHandle() {
  QTHandle handle = NewQuickTimeHandle(1);
  if (handle) {
    *LockQuickTimeHandle(handle) = 0;
    UnlockQuickTimeHandle(handle);
  }
  return handle;
}

// The first child of the kind under the atom: its data, at most the capacity bytes.
sLONG ChildData(QTAtomContainer list, QTAtom parent, uLONG kind, void* data, sLONG capacity) {
  sLONG size = 0;
  const QTAtom child = QTFindChildByIndex(list, parent, kind, 1, nullptr);
  if (!child || QTCopyAtomDataToPtr(list, child, true, capacity, data, &size) != 0) return 0;
  return size;
}

}  // namespace

VQT_IEComponentInfo::VQT_IEComponentInfo(uLONG type, uLONG subtype, const VString& name, const VString& info,
                                         uLONG fileType, uLONG creator, uLONG extension)
    : fType(type), fSubType(subtype), fFileType(fileType), fCreator(creator), fExtension(extension) {
  fName.AssignValue(name);
  fInfo.AssignValue(info);
}

VQT_IEComponentInfo::VQT_IEComponentInfo(QTComponent component) {
  if (GetQTVersion() < kQTVersion4) return;
  QTHandle name = EmptyPascalHandle(), info = EmptyPascalHandle();
  QTComponentDescription description;
  if (GetComponentInfo(component, &description, name, info) == 0) {
    fType = description.componentType;
    fSubType = description.componentSubType;
    SetFromPascalHandle(fName, name, kCharSetAnsi);
    SetFromPascalHandle(fInfo, info, kCharSetAnsi);
    QTComponentInstance instance = nullptr;
    if (OpenComponent(component, &instance) == 0) {
      GraphicsExportGetDefaultFileTypeAndCreator(instance, &fFileType, &fCreator);
      GraphicsExportGetDefaultFileNameExtension(instance, &fExtension);
      CloseComponent(instance);
    }
  }
  FreeQuickTimeHandle(name);
  FreeQuickTimeHandle(info);
}

VArrayListPtrOf<VObject*>* GetQTImportExportComponents(uLONG componentType) {
  auto* list = new (std::nothrow) VArrayListPtrOf<VObject*>;
  if (!list) return nullptr;
  const sLONG version = GetQTVersion();
  if (version >= kQTVersion4) {
    QTComponentDescription looked;
    looked.componentType = componentType;
    looked.componentFlagsMask = 1;
    for (QTComponent c = FindNextComponent(nullptr, looked); c; c = FindNextComponent(c, looked))
      if (auto* entry = new (std::nothrow) VQT_IEComponentInfo(c)) list->AddTail(entry);
  } else if (version >= kQTVersion3) {
    QTComponentInstance importer = OpenDefaultComponent(MakeFourCharCode('g', 'r', 'i', 'p'), MakeFourCharCode('P', 'I', 'C', 'T'));
    QTAtomContainer kinds = nullptr;
    if (importer && GraphicsImportGetExportImageTypeList(importer, &kinds) == 0) {
      const uLONG expo = MakeFourCharCode('e', 'x', 'p', 'o');
      const sLONG count = QTCountChildrenOfType(kinds, 0, expo);
      for (sLONG i = 1; i <= count; ++i) {
        const QTAtom kind = QTFindChildByIndex(kinds, 0, expo, sWORD(i), nullptr);
        uLONG fileType = 0, extension = 0;
        ChildData(kinds, kind, MakeFourCharCode('f', 't', 'y', 'p'), &fileType, 4);
        ChildData(kinds, kind, MakeFourCharCode('e', 'x', 't', ' '), &extension, 4);
        uBYTE description[256] = {};
        description[0] = uBYTE(ChildData(kinds, kind, MakeFourCharCode('d', 'e', 's', 'c'), description + 1, 255));
        VStr<255> name;
        name.SetPString(description, kCharSetMac);
        if (auto* entry = new (std::nothrow) VQT_IEComponentInfo(MakeFourCharCode('g', 'r', 'i', 'p'), fileType, name,
                                                                 VStr<255>(), fileType,
                                                                 MakeFourCharCode('o', 'g', 'l', 'e'), extension))
          list->AddTail(entry);
      }
    }
    FreeQuickTimeHandle(kinds);
    if (importer) CloseComponent(importer);
  }
  return list;
}

}  // namespace oldbox
