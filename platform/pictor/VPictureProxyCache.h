#pragma once
// Caches of decoded pictures behind picture proxies: one block per key (a number or a name)
// holding a picture and the stamps that tell whether it is current. A block is current when its
// parent stamp equals the cache's stamp; SetDirty moves the cache's stamp on, so that every
// block is checked again on its next request. Blocks nobody showed for ten minutes are washed
// away, never one whose picture a picture value still uses.
//
// The program derives its own caches (legacy resources, the picture library) and fills the
// virtual operations; the folder cache here reads picture files of a folder by relative name.
#include <map>
#include <string>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VObject.h"
#include "platform/pictor/VPicture.h"

namespace nexa {

class VPictureCacheBlock : public VRefCountable {
 public:
  VPictureCacheBlock(const VPicture& picture, uLONG8 stamp, uLONG parentStamp);
  VPictureCacheBlock(const VPictureCacheBlock&) = delete;
  VPictureCacheBlock& operator=(const VPictureCacheBlock&) = delete;
  ~VPictureCacheBlock() override;
  // The blocks of every cache alive now: the memory report counts them.
  static sLONG8 GetLiveCount();

  const VPicture& GetPicture() const { return fPicture; }
  uLONG8 GetStamp() const { return fStamp; }
  uLONG GetParentStamp() const { return fParentStamp; }
  uLONG GetLastAccess() const { return fLastAccess; }  // VSystem::GetTickCount
  void Touch();
  void UpdatePicture(const VPicture& picture, uLONG8 stamp, uLONG parentStamp);
  void UpdateParentTimeStamp(uLONG parentStamp) { fParentStamp = parentStamp; }
  // Whether a picture value outside the block shares the block's picture data.
  bool IsVPictureUsed() const;

 private:
  VPicture fPicture;
  uLONG8 fStamp;
  uLONG fParentStamp;
  uLONG fLastAccess;
};

class VPictureProxyCache : public VRefCountable {
 public:
  // Kinds of the program's caches (the picture reference kinds).
  enum Kind : sLONG { kKindFolder = 1, kKindVariable = 2, kKindMacPICT = 3, kKindMacCicn = 4, kKindPictureLibrary = 5 };
  // What a cache answers for a key it has no picture for.
  static constexpr VError kErrNotFound = MakeVError(kCOMPONENT_NEXA, 401);
  // Ten minutes, in milliseconds.
  static constexpr uLONG kWashDelay = 600000;

  sLONG GetKind() const { return fKind; }
  uLONG GetStamp() const { return fStamp; }

  // The picture of a key, refreshed first when check is set; kErrNotFound when there is none.
  VError GetPicture(sLONG id, VPicture& out, bool check = true);
  VError GetPicture(const VString& name, VPicture& out, bool check = true);
  // The block's stamp; 0 when there is no picture for the key.
  uLONG8 GetTimeStamp(sLONG id);
  uLONG8 GetTimeStamp(const VString& name);
  VError Synchronize(sLONG id);
  VError Synchronize(const VString& name);
  // Every block stale (the stamp moves on), or one key forgotten.
  void SetDirty() { ++fStamp; }
  void SetDirty(sLONG id) { _Clear(id); }
  void SetDirty(const VString& name) { _Clear(name); }
  void AutoWash(bool force = false) { _AutoWash(force); }

 protected:
  VPictureProxyCache(sLONG kind, uLONG initialStamp = 1) : fKind(kind), fStamp(initialStamp) {}
  ~VPictureProxyCache() override = default;

  // The block of a key, loaded or refreshed as needed, retained; null when there is none.
  virtual VPictureCacheBlock* _RetainAndUpdateCacheBlock(sLONG id, bool check) = 0;
  virtual VPictureCacheBlock* _RetainAndUpdateCacheBlock(const VString& name, bool check);
  virtual void _Clear(sLONG id) = 0;
  virtual void _Clear(const VString& name);
  virtual void _Clear() = 0;
  virtual void _AutoWash(bool force) = 0;

  // Whether washing drops a block now: unused and not touched for kWashDelay (or forced).
  static bool IsWashable(const VPictureCacheBlock& block, bool force);
  // Forgets one block of a map, or all of them.
  template <class Key>
  static void ClearBlock(std::map<Key, VPictureCacheBlock*>& blocks, const Key& key) {
    auto it = blocks.find(key);
    if (it == blocks.end()) return;
    if (it->second) it->second->Release();
    blocks.erase(it);
  }
  template <class Key>
  static void ClearBlocks(std::map<Key, VPictureCacheBlock*>& blocks) {
    for (auto& entry : blocks)
      if (entry.second) entry.second->Release();
    blocks.clear();
  }
  // Washes a map of blocks (entries without block go too).
  template <class Key>
  static void WashMap(std::map<Key, VPictureCacheBlock*>& blocks, bool force) {
    for (auto it = blocks.begin(); it != blocks.end();) {
      if (!it->second || IsWashable(*it->second, force)) {
        if (it->second) it->second->Release();
        it = blocks.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  VError AnswerBlock(VPictureCacheBlock* block, VPicture& out);

  sLONG fKind;
  uLONG fStamp;
};

// Picture files of a folder, by their path relative to it ("Images/logo.png"). A name that
// would leave the folder gives nothing. A block's stamp is the file's modification time, so a
// file changed on disk is read again when checked.
class VPictureProxyCache_LocalizedFolder : public VPictureProxyCache {
 public:
  // The dialects choose localized sub-folders in the program's localization layer; here files
  // are read from the folder itself.
  VPictureProxyCache_LocalizedFolder(const VFilePath& folder, sLONG dialect = 0, sLONG alternateDialect = 0);
  void SetAlternateDialect(sLONG dialect) { fAlternateDialect = dialect; }
  const VFilePath& GetFolder() const { return fFolder; }
  // Whether a reference names a file ("file:" prefix).
  static bool IsPictureFileURL(const VString& reference);

 protected:
  ~VPictureProxyCache_LocalizedFolder() override;
  VPictureCacheBlock* _RetainAndUpdateCacheBlock(sLONG id, bool check) override;
  VPictureCacheBlock* _RetainAndUpdateCacheBlock(const VString& name, bool check) override;
  void _Clear(sLONG id) override;
  void _Clear(const VString& name) override;
  void _Clear() override;
  void _AutoWash(bool force) override;

 private:
  VFilePath fFolder;
  sLONG fAlternateDialect;
  std::map<std::u16string, VPictureCacheBlock*> fBlocks;
};

}  // namespace nexa
