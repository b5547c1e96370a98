#pragma once
// A reference to a picture (in the picture library, a picture file of the database's pictures
// folder, a legacy resource or a variable) together with the picture it currently yields.
// References are a prefix and a name or number, in a long or a short form:
//   "var:" "!"  variable    "file:" "#"  file    "PICT:" ":"  'PICT' id
//   "cicn:" "*" 'cicn' id    "pictlib:" "?"  picture library number
#include "platform/pictor/VPictureProxyCache.h"

class VQzPictureManager;

// The kind of a reference's prefix (0 none) and the prefix's length.
nexa::sWORD ParsePictureReferencePrefix(const nexa::VString& text, nexa::sWORD& outLength);
// Removes a prefix; true when one was there.
bool StripPictureReferencePrefix(nexa::VString& ioText);
nexa::VString& MakePictureReference(nexa::VString& out, nexa::sWORD kind, const nexa::VString& name, bool shortForm);
nexa::VString& MakePictureReferenceById(nexa::VString& out, nexa::sWORD kind, nexa::sLONG number, bool shortForm);

class VQzPictureProxy : public nexa::VObject {
 public:
  VQzPictureProxy(nexa::VPictureProxyCache* cache, nexa::sLONG number);
  VQzPictureProxy(nexa::VPictureProxyCache* cache, const nexa::VString& name);
  explicit VQzPictureProxy(const nexa::VPicture& picture);
  VQzPictureProxy(const VQzPictureProxy& other);

  nexa::sWORD GetKind() const;
  nexa::VPictureProxyCache* GetCache() const { return fCache.Get(); }
  nexa::sLONG GetNumber() const { return fNumber; }
  const nexa::VString& GetName() const { return fName; }
  // Empty without a cache; the long form unless asked for the short one.
  bool GetReference(nexa::VString& out, bool shortForm = false) const;
  const nexa::VPicture& GetPicture() const { return fPicture; }
  // Whether the cache still holds the picture last taken.
  bool IsUpToDate() const;
  // Takes the cache's current picture; true when it changed.
  bool Update();
  bool operator==(const VQzPictureProxy& other) const;

 private:
  nexa::VRefPtr<nexa::VPictureProxyCache> fCache;
  nexa::VString fName;
  nexa::sLONG fNumber = 0;
  nexa::VPicture fPicture;
  nexa::uLONG8 fStamp = 0;
};

// A new proxy for a reference (file, legacy resource or picture library; the caller owns it);
// null for a variable, or when the manager lacks the cache of its kind.
VQzPictureProxy* NewPictureProxyFromReference(VQzPictureManager* manager, const nexa::VString& text);
