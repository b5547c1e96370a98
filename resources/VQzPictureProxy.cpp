#include "resources/VQzPictureProxy.h"

#include <string>

#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"

using namespace nexa;

namespace {

struct Prefix {
  sWORD kind;
  const char16_t* longForm;
  const char16_t* shortForm;
};
// Searched in this order, the long form of a row first.
constexpr Prefix kPrefixes[] = {{2, u"var:", u"!"}, {1, u"file:", u"#"}, {3, u"PICT:", u":"},
                                {4, u"cicn:", u"*"}, {5, u"pictlib:", u"?"}};

const Prefix* FindPrefix(sWORD kind) {
  for (const Prefix& p : kPrefixes)
    if (p.kind == kind) return &p;
  return nullptr;
}

}  // namespace

sWORD ParsePictureReferencePrefix(const VString& text, sWORD& outLength) {
  const std::u16string s = text.ToU16();
  for (const Prefix& p : kPrefixes)
    for (const char16_t* form : {p.longForm, p.shortForm}) {
      const std::u16string prefix(form);
      if (s.compare(0, prefix.size(), prefix) == 0) {
        outLength = sWORD(prefix.size());
        return p.kind;
      }
    }
  outLength = 0;
  return 0;
}

bool StripPictureReferencePrefix(VString& ioText) {
  sWORD length = 0;
  if (!ParsePictureReferencePrefix(ioText, length) || length <= 0) return false;
  ioText = VString(ioText.ToU16().substr(size_t(length)));
  return true;
}

VString& MakePictureReference(VString& out, sWORD kind, const VString& name, bool shortForm) {
  out.Clear();
  if (const Prefix* p = FindPrefix(kind)) out = VString(std::u16string(shortForm ? p->shortForm : p->longForm) + name.ToU16());
  return out;
}

VString& MakePictureReferenceById(VString& out, sWORD kind, sLONG number, bool shortForm) {
  return MakePictureReference(out, kind, VString(std::to_string(number).c_str()), shortForm);
}

VQzPictureProxy::VQzPictureProxy(VPictureProxyCache* cache, sLONG number) : fCache(cache) {
  if (cache) fNumber = number;
}

VQzPictureProxy::VQzPictureProxy(VPictureProxyCache* cache, const VString& name) : fCache(cache) {
  if (cache) fName = name;
}

VQzPictureProxy::VQzPictureProxy(const VPicture& picture) : fPicture(picture) {}

VQzPictureProxy::VQzPictureProxy(const VQzPictureProxy& other)
    : VObject(), fCache(other.fCache), fName(other.fName), fNumber(other.fNumber), fPicture(other.fPicture),
      fStamp(other.fStamp) {}

sWORD VQzPictureProxy::GetKind() const { return fCache ? sWORD(fCache->GetKind()) : 0; }

bool VQzPictureProxy::GetReference(VString& out, bool shortForm) const {
  out.Clear();
  if (!fCache) return false;
  if (!fName.IsEmpty())
    MakePictureReference(out, GetKind(), fName, shortForm);
  else
    MakePictureReferenceById(out, GetKind(), fNumber, shortForm);
  return !out.IsEmpty();
}

bool VQzPictureProxy::IsUpToDate() const {
  if (!fCache) return true;
  const uLONG8 stamp = fName.IsEmpty() ? fCache->GetTimeStamp(fNumber) : fCache->GetTimeStamp(fName);
  return stamp == fStamp;
}

bool VQzPictureProxy::Update() {
  if (!fCache) return false;
  if (fStamp != 0 && IsUpToDate()) return false;
  VPicture picture;
  if (fName.IsEmpty()) {
    fCache->GetPicture(fNumber, picture);
    fStamp = fCache->GetTimeStamp(fNumber);
  } else {
    fCache->GetPicture(fName, picture);
    fStamp = fCache->GetTimeStamp(fName);
  }
  fPicture = picture;
  return true;
}

bool VQzPictureProxy::operator==(const VQzPictureProxy& other) const {
  return fCache.Get() == other.fCache.Get() && fNumber == other.fNumber && fName.EqualToStringRaw(other.fName);
}

VQzPictureProxy* NewPictureProxyFromReference(VQzPictureManager* manager, const VString& text) {
  if (!manager) return nullptr;
  sWORD length = 0;
  const sWORD kind = ParsePictureReferencePrefix(text, length);
  const std::u16string rest = text.ToU16().substr(size_t(length));
  if (kind == 5) {
    VPictureLibrary* library = manager->GetPictureLibrary();
    if (!library || rest.empty() || rest.size() > 9 || rest.find_first_not_of(u"0123456789") != std::u16string::npos)
      return nullptr;
    auto* proxy = new VQzPictureProxy(library->GetPictureCache(), sLONG(std::stol(VString(rest).ToUTF8())));
    proxy->Update();
    return proxy;
  }
  if (kind == 3 || kind == 4) {
    auto cache = VRefPtr<VPictureProxyCache>::Adopt(
        manager->RetainCacheOfType(kind == 3 ? MakeOsType('P', 'I', 'C', 'T') : MakeOsType('c', 'i', 'c', 'n')));
    if (!cache || rest.empty()) return nullptr;
    auto* proxy = new VQzPictureProxy(cache.Get(), VString(rest).GetLong());
    proxy->Update();
    return proxy;
  }
  if (kind == 1) {
    VPictureProxyCache* folder = manager->GetFolderCache();
    if (!folder || rest.empty()) return nullptr;
    auto* proxy = new VQzPictureProxy(folder, VString(rest));
    proxy->Update();
    return proxy;
  }
  return nullptr;
}
