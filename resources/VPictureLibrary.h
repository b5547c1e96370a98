#pragma once
// A database's picture library: pictures with a positive number and a name, kept as
// pseudo-resources of its structure ('PIC#' 128 the index, 'QPCT' n the pictures, 'qpct' n the
// thumbnails of pictures above 160 pixels, 'PCTS' 0 the change counter), read through two
// picture caches. Every resource operation goes to the manager's current container.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pictor/VPicture.h"
#include "resources/VQzPictureProxyCache_PictLib.h"

namespace nexa {
}
class CPseudoResContainer;
class VQzDatabase;
class VQzUserLock;
class VQzPictureProxy;

class VPictureLibrary : public nexa::VRefCountable {
 public:
  static constexpr nexa::sLONG kThumbnailWidth = 69, kThumbnailHeight = 60, kThumbnailAbove = 160;
  // Ways SetPicture chooses the number: 1 the entry of the same name, else the given number
  // unless used; 2 always a new number; others the given number.
  enum { kModeByName = 1, kModeNew = 2 };

  explicit VPictureLibrary(CPseudoResManager* resources);

  void Load();
  void Clear();
  // Loads again when the stored index changed since the library last read or wrote it.
  bool CheckForChanges();

  bool HasPicture(nexa::sLONG number) const { return fEntries.count(number) != 0; }
  bool GetPictureName(nexa::sLONG number, nexa::VString& outName) const;
  // Case is ignored; false when no entry has that name.
  bool FindPictureByName(const nexa::VString& name, nexa::sLONG& outNumber) const;
  // (number, name) of every entry, by number.
  std::vector<std::pair<nexa::sLONG, nexa::VString>> GetPictures() const;
  // The numbers of every entry, increasing.
  std::vector<nexa::sLONG> NewListOfPictureIds() const;
  bool CopyPicture(nexa::sLONG number, nexa::VPicture& out);
  bool CopyThumbnail(nexa::sLONG number, nexa::VPicture& out);
  bool CopyPictureByName(const nexa::VString& name, nexa::VPicture& out);
  // New pictures (the caller owns them); null when there is no such entry.
  nexa::VPicture* NewPicture(nexa::sLONG number);
  nexa::VPicture* NewThumbnail(nexa::sLONG number);
  nexa::VPicture* GetPictureByName(const nexa::VString& name);
  // New proxies (the caller owns them), brought up to date when asked. A thumbnail proxy reads
  // the picture itself when there is no thumbnail; a name not found gives the fallback.
  VQzPictureProxy* NewPictureProxy(nexa::sLONG number, bool update = true) const;
  VQzPictureProxy* NewThumbnailProxy(nexa::sLONG number, bool update = true) const;
  VQzPictureProxy* NewPictureProxyByName(const nexa::VString& name, VQzPictureProxy* fallback, bool update = true) const;
  CPseudoResContainer* GetResourceContainer() const { return Container(); }
  nexa::sLONG NewPictureNumber();
  // The stamp of the change counter resource (1 without it).
  nexa::uLONG GetStamp() const;
  // Told after every store (failed ones too) and removal: the database's "PictureLibrary" signal.
  void SetListener(std::function<void()> listener) { fListener = std::move(listener); }
  void Notify() const {
    if (fListener) fListener();
  }
  // Washes both caches (blocks unused for ten minutes, or every unused one with force).
  void SetAutoWash(bool force);
  VQzPictureProxyCache_PictLib* GetPictureCache() const { return fPictures.Get(); }
  VQzPictureProxyCache_PictLib* GetThumbnailCache() const { return fThumbnails.Get(); }

  // The database whose lock manager guards the library (null: the program's own manager).
  void SetLockDatabase(VQzDatabase* database) { fDatabase = database; }
  // Design locks of the list and of one picture (the caller releases them); null when another
  // editor holds it. A parent that covers the object is shared instead.
  VQzUserLock* LockLibrary(void* window, VQzUserLock* parent) const;
  VQzUserLock* LockPicture(nexa::sLONG number, VQzUserLock* parent) const;

  // Toolbox errors: 0, or ('nexa', 401) no such picture, 404 number in use, 100 memory, and the
  // resource layer's and the picture saving's errors. Each change takes its locks under the
  // parent given: a refused list lock changes nothing and answers 0; a refused picture lock
  // answers ('nexa', 5) in SetPicture and 401 elsewhere.
  nexa::VError SetPicture(nexa::sLONG& ioNumber, const nexa::VString& name, const nexa::VPicture& picture, nexa::sLONG mode,
                          VQzUserLock* parent = nullptr);
  nexa::VError ReplacePictureData(nexa::sLONG number, const nexa::VPicture& picture, VQzUserLock* parent = nullptr);
  nexa::VError RenamePicture(nexa::sLONG number, const nexa::VString& name, bool saveIndex,
                             VQzUserLock* parent = nullptr);
  nexa::VError RemovePicture(nexa::sLONG number, VQzUserLock* parent = nullptr);
  nexa::VError SaveIndex();
  nexa::VError RebuildThumbnail(const nexa::VPicture& picture, nexa::sLONG number);

 protected:
  ~VPictureLibrary() override;

 private:
  CPseudoResContainer* Container() const;
  nexa::VError StorePicture(nexa::sLONG& ioNumber, const nexa::VString& name, const nexa::VPicture& picture,
                            nexa::sLONG mode, VQzUserLock* parent);
  // Reads the oldest index form (a 16-bit count, then 34-byte records); false when malformed.
  bool ConvertOldIndex(const std::vector<nexa::uBYTE>& bytes);

  CPseudoResManager* fResources;
  VQzDatabase* fDatabase = nullptr;
  std::map<nexa::sLONG, nexa::VString> fEntries;
  nexa::sLONG8 fIndexStamp = 1;
  nexa::sLONG fLastNumber = -1;
  nexa::VRefPtr<VQzPictureProxyCache_PictLib> fPictures, fThumbnails;
  std::function<void()> fListener;
};
