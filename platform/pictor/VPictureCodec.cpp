#include "platform/pictor/VPictureCodec.h"

#include <algorithm>

#include "platform/fundus/VFile.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"

namespace nexa {

namespace {
std::u16string Folded(const VString& s) {
  std::u16string out(s.View());
  for (char16_t& c : out)
    if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
  size_t begin = 0, end = out.size();
  while (begin < end && out[begin] == ' ') ++begin;
  while (end > begin && out[end - 1] == ' ') --end;
  return out.substr(begin, end - begin);
}

std::u16string WithoutDot(const VString& s) {
  std::u16string f = Folded(s);
  if (!f.empty() && f[0] == u'.') f.erase(0, 1);
  return f;
}
}  // namespace

VPictureCodec::VPictureCodec(const char* displayName, std::initializer_list<const char*> extensions,
                             std::initializer_list<const char*> mimeTypes, bool encoder, bool isPrivate)
    : fDisplayName(displayName), fEncoder(encoder), fPrivate(isPrivate) {
  for (const char* e : extensions) AppendExtension(VString(e));
  for (const char* m : mimeTypes) AppendMimeType(VString(m));
}

void VPictureCodec::AppendExtension(const VString& extension) {
  const std::u16string e = WithoutDot(extension);
  if (!e.empty()) fExtensions.emplace_back(e);
}

void VPictureCodec::AppendMimeType(const VString& mimeType) {
  const std::u16string m = Folded(mimeType);
  if (!m.empty()) fMimeTypes.emplace_back(m);
}

void VPictureCodec::AppendMacType(OsType type) { fMacTypes.push_back(type); }

VString VPictureCodec::GetDefaultIdentifier() const {
  if (fExtensions.empty()) return fMimeTypes.empty() ? fDisplayName : fMimeTypes[0];
  VString id(".");
  id.AppendString(fExtensions[0]);
  return id;
}

bool VPictureCodec::CheckExtension(const VString& extension) const {
  const std::u16string e = WithoutDot(extension);
  return std::any_of(fExtensions.begin(), fExtensions.end(), [&](const VString& x) { return x.View() == e; });
}

bool VPictureCodec::CheckMimeType(const VString& mimeType) const {
  const std::u16string m = Folded(mimeType);
  return std::any_of(fMimeTypes.begin(), fMimeTypes.end(), [&](const VString& x) { return x.View() == m; });
}

bool VPictureCodec::CheckMacType(OsType type) const {
  return std::find(fMacTypes.begin(), fMacTypes.end(), type) != fMacTypes.end();
}

bool VPictureCodec::CheckIdentifier(const VString& identifier) const {
  if (identifier.IsEmpty()) return false;
  return CheckExtension(identifier) || CheckMimeType(identifier) || Folded(identifier) == Folded(fDisplayName);
}

bool VPictureCodec::ValidateData(const VPictureDataProvider& provider) const {
  return ValidateData(provider.GetDataPtr(), provider.GetDataSize());
}

VPictureData* VPictureCodec::CreatePictDataFromBytes(std::vector<uBYTE>&& bytes) const {
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(std::move(bytes)));
  return provider ? CreatePictDataFromDataProvider(provider.Get()) : nullptr;
}

VError VPictureCodec::Encode(const VPictureData&, const VValueBag*, std::vector<uBYTE>&,
                             const VPictureDrawSettings_Base*) const {
  return PictorFail(kPictorErr_NoEncoder, "this codec does not encode");
}

VError VPictureCodec::Encode(const VPicture& picture, const VValueBag* settings, std::vector<uBYTE>& out) const {
  out.clear();
  if (picture.IsPictEmpty()) return PictorFail(kPictorErr_Empty, "an empty picture");
  if (!fEncoder) return PictorFail(kPictorErr_NoEncoder, "this codec does not encode");
  if (picture.GetSettings().GetPictureMatrix().IsIdentity() && !settings) {
    for (sLONG i = 1; i <= picture.CountPictData(); ++i) {
      VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(i));
      if (d && d->GetDecoder() == this && d->GetDataProvider()) {
        out = d->GetData();
        return VE_OK;
      }
    }
  }
  VRefPtr<VPictureData> display = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataForDisplay());
  if (!display) return PictorFail(kPictorErr_UnknownFormat, "the picture has no data that can be drawn");
  return Encode(*display, settings, out, &picture.GetSettings());
}

VError VPictureCodec::EncodeToFile(const VPicture& picture, const VValueBag* settings, const VFile& file) const {
  std::vector<uBYTE> bytes;
  VError err = Encode(picture, settings, bytes);
  if (err != VE_OK) return err;
  return file.SetContent(bytes.data(), bytes.size());
}

VPictureData* VPictureCodec_Bitmap::CreatePictDataFromDataProvider(VPictureDataProvider* provider) const {
  if (!provider) return nullptr;
  return new VPictureData_Bitmap(provider, this);
}

VError VPictureCodec_Bitmap::Encode(const VPictureData& data, const VValueBag* settings, std::vector<uBYTE>& out,
                                    const VPictureDrawSettings_Base* drawSettings) const {
  out.clear();
  if (const VError err = data.Load(); err != VE_OK) return err;
  VRefPtr<VDrawSurface> pixels = VRefPtr<VDrawSurface>::Adopt(data.CreateBitmap(drawSettings));
  if (!pixels) return PictorFail(kPictorErr_Encode, "the picture could not be drawn as pixels");
  return EncodeBitmap(*pixels, settings, out);
}

}  // namespace nexa
