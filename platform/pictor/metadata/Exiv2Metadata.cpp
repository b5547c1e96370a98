// The picture metadata module over libexiv2 (PictureMetadataModule.h).
#include "platform/pictor/PictureMetadataModule.h"

#include <mutex>
#include <string>

// libexiv2 0.27 still names std::auto_ptr in its types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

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

bool Read(const unsigned char* data, size_t size, std::vector<PictureMetadataItem>& out) {
  PictureMetadataQuiet();
  try {
    auto image = Exiv2::ImageFactory::open(data, long(size));
    if (!image.get()) return false;
    image->readMetadata();
    std::string group, key;
    for (const Exiv2::Exifdatum& datum : image->exifData()) {
      if (!PictureMetadataGroupOf(datum.familyName(), datum.groupName(), datum.tagName(), group, key)) continue;
      out.push_back({group, key, PictureMetadataText(datum)});
    }
    for (const Exiv2::Iptcdatum& datum : image->iptcData()) {
      if (datum.recordName() != "Application2") continue;
      out.push_back({"IPTC", datum.tagName(), datum.toString()});
    }
    return !out.empty();
  } catch (...) {
    return false;
  }
}

int Write(std::vector<unsigned char>& encoded, const std::vector<PictureMetadataEdit>& edits) {
  PictureMetadataQuiet();
  try {
    auto image = Exiv2::ImageFactory::open(encoded.data(), long(encoded.size()));
    if (!image.get()) return kMetadataRefused;
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    Exiv2::IptcData iptc = image->iptcData();
    for (const PictureMetadataEdit& edit : edits) {
      const std::string exivKey = PictureMetadataExivKey(edit.group, edit.key);
      if (edit.group == "IPTC") {
        const Exiv2::IptcKey key(exivKey);
        for (auto it = iptc.findKey(key); it != iptc.end(); it = iptc.findKey(key)) iptc.erase(it);
        for (const std::string& value : edit.values) {
          Exiv2::Iptcdatum datum(key);
          if (datum.setValue(value) != 0) return kMetadataRefused;
          iptc.add(datum);
        }
      } else if (!edit.values.empty()) {
        const Exiv2::ExifKey key(exivKey);
        Exiv2::Exifdatum& datum = exif[key.key()];
        if (datum.setValue(edit.values.front()) != 0) return kMetadataRefused;
      }
    }
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) return kMetadataCannotWrite;
    Exiv2::DataBuf bytes = io.read(long(io.size()));
    io.close();
    if (bytes.size_ <= 0) return kMetadataCannotWrite;
    encoded.assign(bytes.pData_, bytes.pData_ + bytes.size_);
    return kMetadataWritten;
  } catch (...) {
    return kMetadataRefused;
  }
}

const PictureMetadataEntries kEntries = {Read, Write};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PictureMetadataEntries* QzPictureMetadataModule() {
  return &kEntries;
}


#pragma GCC diagnostic pop
