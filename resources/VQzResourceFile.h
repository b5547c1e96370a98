#pragma once
// The legacy toolbox's view of the application's resource chain: one read-only resource file
// answering from every file of the chain, the one added last first. Data are stored big-endian;
// a handle holds them converted to host order, and stays the file's until given back as often
// as it was fetched.
#include <map>
#include <utility>
#include <vector>

#include "legacy/toolbox/resources/VResourceFile.h"
#include "platform/fundus/VObject.h"

class VResourceChain;

class VQzResourceFile : public oldbox::VResourceFile {
 public:
  explicit VQzResourceFile(VResourceChain* chain);
  ~VQzResourceFile() override;
  VQzResourceFile(const VQzResourceFile&) = delete;
  VQzResourceFile& operator=(const VQzResourceFile&) = delete;

  using VHandle = oldbox::VHandle;
  using sLONG = oldbox::sLONG;
  using sWORD = oldbox::sWORD;
  using uBYTE = oldbox::uBYTE;
  using uLONG = oldbox::uLONG;

  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override;
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override;
  VHandle GetNamedResource(uLONG type, const oldbox::VString& name, bool* outCopy) override;
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override;
  sWORD GetResourceID(VHandle resource) override;
  sWORD GetIndResourceID(uLONG type, sWORD index) override;
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) override;
  sWORD GetNamedResourceID(uLONG type, const char* name) override;
  sWORD GetNamedResourceID(uLONG type, const oldbox::VString& name) override;
  oldbox::VArrayLong* GetResourceTypes() override { return nullptr; }
  sWORD GetUniqueID(uLONG) override { return 0; }
  oldbox::VArrayString* GetResourceNames(uLONG) override { return nullptr; }
  oldbox::VArrayWord* GetResourceIDs(uLONG type) override;
  void ReleaseResource(uLONG, sWORD) override {}
  void ReleaseResource(VHandle resource) override;
  VHandle GetIndResource(uLONG, sWORD, bool* outCopy) override;
  void GetResourceName(oldbox::VString& out, uLONG type, sWORD id) override;
  void GetResourceName(oldbox::VString&, VHandle) override {}
  bool IsOpen() override { return false; }
  sWORD CountResources(uLONG) override { return 0; }
  char* LockResource(VHandle resource) override;
  void UnlockResource(VHandle resource) override;
  sLONG GetResourceSize(VHandle resource) override;
  bool SetResourceSize(VHandle, sLONG) override { return false; }
  VHandle DetachResource(VHandle resource) override;
  sLONG GetResourceSize(uLONG, sWORD) override { return 0; }
  bool ResourceExists(uLONG, sWORD) override { return false; }
  sLONG GetCharSet() override { return 0; }

  // Disposes of every handle still held (they are forgotten by their holders first).
  void ReleaseAll();

  // Host order from the stored order: the per-type flipper, and a string list's count.
  static void ConvertStoredResource(uLONG type, std::vector<uBYTE>& data);

 private:
  struct Held {
    uLONG type;
    sWORD id;
    sLONG uses;
  };
  nexa::VRefPtr<VResourceChain> fChain;
  std::map<std::pair<uLONG, sWORD>, VHandle> fByKey;
  std::map<VHandle, Held> fHeld;
};
