#include "design/ImageObject.h"

#include <atomic>

#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"

using namespace nexa;

namespace {

constexpr sLONG kPictureTypeGroup[] = {5, 6, -1};
constexpr sLONG kLegacyPictureHeader = 12;

// Every picture record of the run gets its own number.
sLONG NextPictureNumber() {
  static std::atomic<sLONG> counter{0};
  return ++counter;
}

}  // namespace

const sLONG* ImageObject::GetTypeGroup() const { return kPictureTypeGroup; }

void ImageObject::SetTransparent(bool flag) {
  transparent = flag ? 1 : 0;
  drawingSpec.fillMode = flag ? 0 : 1;
}

void ImageObject::SetPicture(std::vector<uBYTE> data) {
  if (data.empty())
    picture.reset();
  else
    picture = std::make_shared<const std::vector<uBYTE>>(std::move(data));
}

sLONG ImageObject::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(LayoutTag("PICT"));
  chunk.Rect(bounds);
  sLONG size = picture ? sLONG(picture->size()) : 0;
  chunk.Long(size);
  if (size > 0) chunk.Bytes(picture->data(), size);
  WriteLook(chunk);
  return chunk.End();
}

void ImageObject::WriteLook(LayoutChunkWriter& chunk) const {
  chunk.PString(name);
  chunk.Byte(transparent);
  chunk.Byte(resizeFlags);
  chunk.Byte(displayFormat);
  chunk.Long(rendererKind);
  chunk.Word(styleVariant);
  for (uBYTE b : {level, option466, flag180, flag590, pictureOption}) chunk.Byte(b);
}

void ImageObject::ReadKindAndOptions(LayoutChunkReader& chunk) {
  if (chunk.More()) {
    sLONG kind = 0;
    chunk.Long(kind);
    if (chunk.Error() == 0) SetRendererKindChecked(kind);
    chunk.Word(styleVariant);
  }
  for (uBYTE* field : {&level, &option466, &flag180, &flag590, &pictureOption})
    if (chunk.More()) chunk.Byte(*field);
  if (level > 9) level = 0;
}

sLONG ImageObject::ReadFromStream(VLayoutReadContext&, LayoutChunkReader& chunk) {
  chunk.Rect(bounds);
  sLONG size = 0;
  chunk.Long(size);
  if (chunk.Error() != 0) return chunk.Error();
  // The picture's size is checked against the chunk before its bytes are read.
  if (size < 0 || size > chunk.BytesLeft()) return kIFFShortChunk;
  if (size > 0) {
    std::vector<uBYTE> data(static_cast<size_t>(size));
    chunk.Bytes(data.data(), size);
    if (chunk.Error() != 0) return chunk.Error();
    SetPicture(std::move(data));
  }
  if (chunk.More()) chunk.PString(name, 31);
  if (chunk.More()) chunk.Byte(transparent);
  if (chunk.More()) {
    chunk.Byte(resizeFlags);
    chunk.Byte(displayFormat);
  }
  ReadKindAndOptions(chunk);
  drawingSpec.fillMode = transparent ? 0 : 1;
  return chunk.Error();
}

sLONG LibraryImageObject::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(LayoutTag("SPIC"));
  chunk.Rect(bounds);
  chunk.Word(pictureNumber);
  chunk.PString(referenceText);
  WriteLook(chunk);
  return chunk.End();
}

sLONG LibraryImageObject::ReadFromStream(VLayoutReadContext&, LayoutChunkReader& chunk) {
  chunk.Rect(bounds);
  chunk.Word(pictureNumber);
  chunk.PString(referenceText, 255);
  chunk.PString(name, 31);
  chunk.Byte(transparent);
  if (chunk.More()) chunk.Byte(resizeFlags);
  if (chunk.More()) chunk.Byte(displayFormat);
  ReadKindAndOptions(chunk);
  isFileReference = referenceText.GetLength() >= 5 && referenceText.View().substr(0, 5) == u"file:";
  drawingSpec.fillMode = transparent ? 0 : 1;
  return chunk.Error();
}

sLONG ImageObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kLegacyPictureHeader) return kLegacyPictureHeader;
  LegacyRecord r(data, length);
  sLONG size = r.Long(8);
  if (size < 0) return -1;
  size = (size + 1) & ~1;
  if (size > length - kLegacyPictureHeader) return -1;
  bounds = r.Rect(0);
  SetPicture(std::vector<uBYTE>(data + kLegacyPictureHeader, data + kLegacyPictureHeader + size));
  return size + kLegacyPictureHeader;
}

VObjectRecord* ImageObject::NewPictureRecord(uBYTE kind) {
  VStaticPictureRecord* record = NewStaticPictureRecord(kind);
  if (!record) return nullptr;
  FillRecordCommon(*record);
  record->transparent = transparent;
  record->displayFormat = displayFormat;
  record->uniqueNumber = NextPictureNumber();
  record->pictureOption = pictureOption;
  return record;
}

VObjectRecord* ImageObject::NewObjectRecord() {
  auto* record = static_cast<VStaticPictureRecord*>(NewPictureRecord(kRecordPicture));
  if (record) record->picture = picture;
  return record;
}

VObjectRecord* LibraryImageObject::NewObjectRecord() {
  auto* record = static_cast<VStaticPictureRecord*>(NewPictureRecord(kRecordLibraryPicture));
  if (record) {
    record->pictureNumber = pictureNumber;
    record->referenceText = referenceText;
    if (record->referenceText.GetLength() > 255) record->referenceText.Truncate(255);
  }
  return record;
}

void ImageObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  switch (id) {
    case 227: value.SetNumber(transparent); return;
    case 350: value.SetChoice(displayFormat + 1); return;
    case 527: value.SetNumber(pictureOption); return;
    default: LayoutObject::GetPropertyValue(id, value);
  }
}

bool ImageObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  switch (id) {
    case 227: SetTransparent(value.GetNumber() == 1); redraw = true; return true;
    case 350: displayFormat = uBYTE(value.GetChoice() - 1); redraw = true; return true;
    case 527: pictureOption = uBYTE(value.GetNumber()); return true;
    default: return LayoutObject::SetPropertyValue(id, value, changed, redraw);
  }
}

void ImageObject::ApplyKindDefaults(const LayoutObject* source) {
  const auto* s = dynamic_cast<const ImageObject*>(source);
  if (!s) return;
  CopyAttributesFrom(source);
  picture = s->picture;  // the bytes are shared, never written in place
  SetTransparent(s->transparent != 0);
  displayFormat = s->displayFormat;
  pictureOption = s->pictureOption;
}
