#pragma once
// Pictures of a form layout: a static picture holds its picture in the layout; a library
// picture refers to a picture of the database's picture library (a negative number: a picture
// resource), or to a file, and loads it when it is shown.
#include <memory>
#include <vector>

#include "design/LayoutObject.h"

class ImageObject : public LayoutObject {
 public:
  explicit ImageObject(VLayoutDocument* document) : LayoutObject(document) {}
  nexa::sLONG GetObjectType() const override { return kObjectPicture; }
  nexa::sLONG GetEditorKind() const override { return 10; }
  LayoutObject* Clone() const override { return new ImageObject(*this); }
  // Only from a picture: its picture, transparency, format and option too.
  void ApplyKindDefaults(const LayoutObject* source) override;
  const nexa::sLONG* GetTypeGroup() const override;
  bool IsImage() const override { return true; }
  QZ_LAYOUT_RECORD_OVERRIDES;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  void SetTransparent(bool flag);
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  // The picture's stored bytes (the toolbox's picture serialisation, or legacy picture data).
  void SetPicture(std::vector<nexa::uBYTE> data);

  std::shared_ptr<const std::vector<nexa::uBYTE>> picture;
  nexa::uBYTE transparent = 0;
  nexa::uBYTE displayFormat = 0;
  nexa::uBYTE pictureOption = 0;

 protected:
  // The name, the transparency, the resizing, the display format, the renderer kind, the style
  // variant, the level and options 466, 180, 590 and the picture option: the tail both picture
  // chunks share.
  void WriteLook(LayoutChunkWriter& chunk) const;
  // From the renderer kind on, each when the chunk still holds it; a level past 9 becomes 0.
  void ReadKindAndOptions(LayoutChunkReader& chunk);
  VObjectRecord* NewPictureRecord(nexa::uBYTE kind);
};

class LibraryImageObject : public ImageObject {
 public:
  using ImageObject::ImageObject;
  nexa::sLONG GetObjectType() const override { return kObjectLibraryPicture; }
  LayoutObject* Clone() const override { return new LibraryImageObject(*this); }
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override;
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) override;
  VObjectRecord* NewObjectRecord() override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;

  nexa::uBYTE isFileReference = 0;
  nexa::VString referenceText;  // the library picture's name, or "file:" and a file reference
  nexa::sWORD pictureNumber = 0;
  void SetPictureNumber(nexa::sWORD number) { pictureNumber = number; }
};
