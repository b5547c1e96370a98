#include "platform/pictor/VPictureMetadata.h"

#include <mutex>
#include <string>

// libexiv2 0.27 still names std::auto_ptr in its types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace nexa {

const char* const kPictureMetadataGroups[4] = {"IPTC", "TIFF", "EXIF", "GPS"};

namespace {

const VString kPictureMetadataValue("value");

void PictureMetadataQuiet() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// The group and key of an exiv2 key ("Exif.Photo.ExposureTime": EXIF, ExposureTime); false for
// the items of no group here.
bool PictureMetadataGroupOf(const std::string& family, const std::string& group, const std::string& tag,
                            std::string& outGroup, std::string& outKey) {
  // The offsets of the sub-directories are the file's layout, not items.
  if (tag == "ExifTag" || tag == "GPSTag" || tag == "InteroperabilityTag") return false;
  outKey = tag;
  if (family == "Iptc") {
    outGroup = "IPTC";
  } else if (group == "Image") {
    outGroup = "TIFF";
  } else if (group == "Photo") {
    outGroup = "EXIF";
  } else if (group == "GPSInfo") {
    outGroup = "GPS";
    if (outKey.rfind("GPS", 0) == 0 && outKey.size() > 3) outKey = outKey.substr(3);
  } else {
    return false;
  }
  return true;
}

// The exiv2 key of a group's item; empty for an unknown group.
std::string PictureMetadataExivKey(const std::string& group, const std::string& key) {
  if (group == "IPTC") return "Iptc.Application2." + key;
  if (group == "TIFF") return "Exif.Image." + key;
  if (group == "EXIF") return "Exif.Photo." + key;
  if (group == "GPS") return "Exif.GPSInfo.GPS" + key;
  return std::string();
}

// Rationals as decimals, everything else as exiv2 writes it.
std::string PictureMetadataText(const Exiv2::Metadatum& datum) {
  const Exiv2::TypeId type = datum.typeId();
  if ((type == Exiv2::unsignedRational || type == Exiv2::signedRational) && datum.count() == 1) {
    const Exiv2::Rational r = datum.toRational(0);
    if (r.second == 0) return datum.toString();
    std::string text = std::to_string(double(r.first) / double(r.second));
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }
  return datum.toString();
}

void PictureMetadataAdd(VValueBag& out, const std::string& group, const std::string& key, const std::string& value) {
  VValueBag* item = out.GetOrCreateElement(VString(group.c_str()))->AddElement(VString(key.c_str()));
  item->SetString(kPictureMetadataValue, VString(std::string_view(value)));
}

}  // namespace

bool IsPictureMetadataGroup(const VString& name) {
  for (const char* group : kPictureMetadataGroups)
    if (name.EqualToStringRaw(VString(group))) return true;
  return false;
}

bool ReadPictureMetadata(const uBYTE* data, VSize size, VValueBag& out) {
  PictureMetadataQuiet();
  if (!data || size == 0 || size > VSize(0x7FFFFFFF)) return false;
  try {
    auto image = Exiv2::ImageFactory::open(data, long(size));
    if (!image.get()) return false;
    image->readMetadata();
    bool any = false;
    std::string group, key;
    for (const Exiv2::Exifdatum& datum : image->exifData()) {
      if (!PictureMetadataGroupOf(datum.familyName(), datum.groupName(), datum.tagName(), group, key)) continue;
      PictureMetadataAdd(out, group, key, PictureMetadataText(datum));
      any = true;
    }
    for (const Exiv2::Iptcdatum& datum : image->iptcData()) {
      if (datum.recordName() != "Application2") continue;
      PictureMetadataAdd(out, "IPTC", datum.tagName(), datum.toString());
      any = true;
    }
    return any;
  } catch (const std::exception&) {
    return false;
  }
}

VError WritePictureMetadata(std::vector<uBYTE>& ioEncoded, const VValueBag& metadata) {
  PictureMetadataQuiet();
  if (ioEncoded.empty() || ioEncoded.size() > size_t(0x7FFFFFFF)) return VE_INVALID_PARAMETER;
  try {
    auto image = Exiv2::ImageFactory::open(ioEncoded.data(), long(ioEncoded.size()));
    if (!image.get()) return VE_INVALID_PARAMETER;
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::IptcData iptc = image->iptcData();
    for (const char* groupName : kPictureMetadataGroups) {
      const VValueBag* group = metadata.GetElement(VString(groupName));
      if (!group) continue;
      for (VIndex n = 1; n <= group->GetElementNamesCount(); ++n) {
        const VString* name = group->GetNthElementName(n);
        const std::string exivKey = PictureMetadataExivKey(groupName, name->ToUTF8());
        const VBagArray* items = group->GetElements(*name);
        if (std::string(groupName) == "IPTC") {
          const Exiv2::IptcKey key(exivKey);
          for (auto it = iptc.findKey(key); it != iptc.end(); it = iptc.findKey(key)) iptc.erase(it);
          for (VIndex i = 1; items && i <= items->GetCount(); ++i) {
            VString value;
            items->GetNth(i)->GetString(kPictureMetadataValue, value);
            Exiv2::Iptcdatum datum(key);
            if (datum.setValue(value.ToUTF8()) != 0) return VE_INVALID_PARAMETER;
            iptc.add(datum);
          }
        } else if (items && items->GetCount() > 0) {
          VString value;
          items->GetNth(1)->GetString(kPictureMetadataValue, value);
          const Exiv2::ExifKey key(exivKey);
          Exiv2::Exifdatum& datum = exif[key.key()];
          if (datum.setValue(value.ToUTF8()) != 0) return VE_INVALID_PARAMETER;
        }
      }
    }
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) return VE_STREAM_CANNOT_WRITE;
    Exiv2::DataBuf bytes = io.read(long(io.size()));
    io.close();
    if (bytes.size_ <= 0) return VE_STREAM_CANNOT_WRITE;
    ioEncoded.assign(bytes.pData_, bytes.pData_ + bytes.size_);
    return VE_OK;
  } catch (const std::exception&) {
    return VE_INVALID_PARAMETER;
  }
}

void GetPictureMetadataItem(const VValueBag& metadata, const VString& group, const VString& key,
                            std::vector<VString>& out) {
  out.clear();
  const VValueBag* groupBag = metadata.GetElement(group);
  const VBagArray* items = groupBag ? groupBag->GetElements(key) : nullptr;
  for (VIndex i = 1; items && i <= items->GetCount(); ++i) {
    VString value;
    items->GetNth(i)->GetString(kPictureMetadataValue, value);
    out.push_back(value);
  }
}

bool GetPictureMetadataSubItem(const VValueBag& metadata, const VString& group, const VString& key,
                               const VString& subKey, VString& out) {
  const VValueBag* groupBag = metadata.GetElement(group);
  const VValueBag* item = groupBag ? groupBag->GetElement(key) : nullptr;
  return item && item->GetString(subKey, out);
}

void SetPictureMetadataItem(VValueBag& metadata, const VString& group, const VString& key,
                            const std::vector<VString>& values) {
  VValueBag* groupBag = metadata.GetOrCreateElement(group);
  groupBag->RemoveElements(key);
  for (const VString& value : values) groupBag->AddElement(key)->SetString(kPictureMetadataValue, value);
}

void SetPictureMetadataSubItem(VValueBag& metadata, const VString& group, const VString& key, const VString& subKey,
                               const VString& value) {
  metadata.GetOrCreateElement(group)->GetOrCreateElement(key)->SetString(subKey, value);
}

}  // namespace nexa

#pragma GCC diagnostic pop
