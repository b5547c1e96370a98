// The metadata of encoded pictures (IPTC, TIFF, EXIF, GPS) as the picture metadata commands read
// them through libexiv2, and the same bytes with an item of each group written into them and
// read again.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/pictor/VPictureMetadata.h"

QZ_FUZZ_TARGET(picture_metadata) {
  if (size > 1 << 20) return 0;
  nexa::VValueBag metadata;
  nexa::ReadPictureMetadata(data, size, metadata);
  std::vector<nexa::uBYTE> bytes(data, data + size);
  nexa::VValueBag written;
  nexa::SetPictureMetadataItem(written, nexa::VString("IPTC"), nexa::VString("Keywords"), {nexa::VString("fuzz")});
  nexa::SetPictureMetadataItem(written, nexa::VString("TIFF"), nexa::VString("Make"), {nexa::VString("fuzz")});
  nexa::SetPictureMetadataItem(written, nexa::VString("EXIF"), nexa::VString("ExposureTime"), {nexa::VString("1/60")});
  nexa::SetPictureMetadataItem(written, nexa::VString("GPS"), nexa::VString("LatitudeRef"), {nexa::VString("N")});
  if (nexa::WritePictureMetadata(bytes, written) == nexa::VE_OK) {
    nexa::VValueBag again;
    nexa::ReadPictureMetadata(bytes.data(), bytes.size(), again);
  }
  return 0;
}
