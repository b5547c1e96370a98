#pragma once
// The metadata of encoded pictures (JPEG, PNG, TIFF...): IPTC, TIFF, EXIF and GPS items read from
// the bytes into a value bag, and written into encoded bytes, through libexiv2.
//
// The bag holds one element a group ("IPTC", "TIFF", "EXIF", "GPS"); in a group each item is an
// element named by its key whose "value" attribute is its text (rationals as decimals); an item
// given several times (IPTC keywords) is several elements of that name; other attributes of an
// item element are its sub-items.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

extern const char* const kPictureMetadataGroups[4];  // IPTC, TIFF, EXIF, GPS
bool IsPictureMetadataGroup(const VString& name);

// False when the bytes are of no kind libexiv2 reads or hold no item of the four groups.
bool ReadPictureMetadata(const uBYTE* data, VSize size, VValueBag& out);
// The items of the bag written into the encoded bytes, replacing those of the same keys; an
// error, and the bytes unchanged, when their kind takes no metadata or an item is not known.
VError WritePictureMetadata(std::vector<uBYTE>& ioEncoded, const VValueBag& metadata);

// An item's values (empty when absent) and a sub-item's.
void GetPictureMetadataItem(const VValueBag& metadata, const VString& group, const VString& key,
                            std::vector<VString>& out);
bool GetPictureMetadataSubItem(const VValueBag& metadata, const VString& group, const VString& key,
                               const VString& subKey, VString& out);
// Replaces an item's values, or sets a sub-item.
void SetPictureMetadataItem(VValueBag& metadata, const VString& group, const VString& key,
                            const std::vector<VString>& values);
void SetPictureMetadataSubItem(VValueBag& metadata, const VString& group, const VString& key, const VString& subKey,
                               const VString& value);

}  // namespace nexa
