#pragma once
// The picture formats QuickTime (here, the picture codecs: VQuickTime.h) imports or exports: one
// entry per graphics importer or exporter, or per export kind of the picture importer under
// QuickTime 3, with its Mac file type, creator and file name extension.
#include "legacy/toolbox/collections/VArrayList.h"
#include "legacy/toolbox/graphics/VQuickTime.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VQT_IEComponentInfo : public VObject {
 public:
  VQT_IEComponentInfo(uLONG type, uLONG subtype, const VString& name, const VString& info, uLONG fileType,
                      uLONG creator, uLONG extension);
  // From the component: its description, name and information (ANSI), then, opened, its default
  // file type, creator and extension. Empty before QuickTime 4, or when the component does not
  // describe itself; the file fields stay 0 when it does not open or answer.
  explicit VQT_IEComponentInfo(QTComponent component);
  ~VQT_IEComponentInfo() override = default;

  uLONG GetComponentType() const { return fType; }
  uLONG GetComponentSubType() const { return fSubType; }
  const VString& GetName() const { return fName; }
  const VString& GetInfo() const { return fInfo; }
  uLONG GetFileType() const { return fFileType; }
  uLONG GetCreator() const { return fCreator; }
  uLONG GetExtension() const { return fExtension; }

 private:
  uLONG fType = 0;
  uLONG fSubType = 0;
  VStr<255> fName;
  VStr<255> fInfo;
  uLONG fFileType = 0;
  uLONG fCreator = 0;
  uLONG fExtension = 0;
};

// A new list (the caller's, with its entries) of the components of the type ('grip' or 'grex'),
// from the QuickTime version the toolbox started; empty without QuickTime. Under QuickTime 3 the
// picture importer's export kinds, whatever the type.
VArrayListPtrOf<VObject*>* GetQTImportExportComponents(uLONG componentType);

}  // namespace oldbox
