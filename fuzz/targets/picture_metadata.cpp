// The metadata of encoded pictures (IPTC, TIFF, EXIF, GPS) as the picture metadata commands read
// them through libexiv2 (the items sorted into their groups and keys, rationals made decimals),
// and written back into the same bytes: what was read, each item taken out as the commands take
// it, then an item of each group set, and read again. libexiv2 itself is not instrumented: the
// seeds are real metadata blocks (the program's own writer's) and the dictionary their markers.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/pictor/VPictureMetadata.h"

namespace {

// Every item read, as the commands take it out of the bag.
void TakeItems(const nexa::VValueBag& metadata) {
  for (const char* groupName : nexa::kPictureMetadataGroups) {
    const nexa::VString groupKey(groupName);
    const nexa::VValueBag* group = metadata.GetElement(groupKey);
    if (!group) continue;
    for (nexa::VIndex n = 1; n <= group->GetElementNamesCount(); ++n) {
      std::vector<nexa::VString> values;
      nexa::GetPictureMetadataItem(metadata, groupKey, *group->GetNthElementName(n), values);
      nexa::VString sub;
      nexa::GetPictureMetadataSubItem(metadata, groupKey, *group->GetNthElementName(n), nexa::VString("value"), sub);
    }
  }
}

}  // namespace

QZ_FUZZ_TARGET(picture_metadata) {
  if (size > 1 << 20) return 0;
  nexa::VValueBag metadata;
  const bool any = nexa::ReadPictureMetadata(data, size, metadata);
  TakeItems(metadata);
  std::vector<nexa::uBYTE> bytes(data, data + size);
  if (any) {
    std::vector<nexa::uBYTE> same = bytes;
    if (nexa::WritePictureMetadata(same, metadata) == nexa::VE_OK) {
      nexa::VValueBag again;
      nexa::ReadPictureMetadata(same.data(), same.size(), again);
    }
  }
  nexa::VValueBag written;
  nexa::SetPictureMetadataItem(written, nexa::VString("IPTC"), nexa::VString("Keywords"), {nexa::VString("fuzz")});
  nexa::SetPictureMetadataItem(written, nexa::VString("TIFF"), nexa::VString("Make"), {nexa::VString("fuzz")});
  nexa::SetPictureMetadataItem(written, nexa::VString("EXIF"), nexa::VString("ExposureTime"), {nexa::VString("1/60")});
  nexa::SetPictureMetadataItem(written, nexa::VString("GPS"), nexa::VString("LatitudeRef"), {nexa::VString("N")});
  if (nexa::WritePictureMetadata(bytes, written) == nexa::VE_OK) {
    nexa::VValueBag again;
    nexa::ReadPictureMetadata(bytes.data(), bytes.size(), again);
    TakeItems(again);
  }
  return 0;
}
