#pragma once
// The one interface through which the legacy toolbox reads and writes resources: a resource is
// a four-character type and a 16-bit id, maybe a name; its data are reached through a handle
// the file hands out and takes back. The files (a module's resources, a memory block, the open
// database's design, the host's chain) derive from it; the base gives them the string services.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VArrayLong;
class VArrayString;
class VArrayWord;
class VString;

// Converts a resource's data between stored and host order: direction 0 before storing, 1
// after reading. True when the type is known (its fields were converted).
using ResourceFlipProc = bool (*)(sLONG direction, uLONG type, sLONG size, void* data);

// Finding resources by name, id and index, and giving them back, as a file of its own kind
// does it; declared at once in its class.
#define QZ_RESOURCE_FILE_LOOKUP_OVERRIDES                                                   \
  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override; \
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override;         \
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) override;        \
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override;                        \
  sWORD GetResourceID(VHandle resource) override;                                           \
  sWORD GetIndResourceID(uLONG type, sWORD index) override;                                 \
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) override;                        \
  sWORD GetNamedResourceID(uLONG type, const char* name) override;                          \
  sWORD GetNamedResourceID(uLONG type, const VString& name) override;                       \
  VArrayLong* GetResourceTypes() override;                                                  \
  sWORD GetUniqueID(uLONG type) override;                                                   \
  VArrayString* GetResourceNames(uLONG type) override;                                      \
  VArrayWord* GetResourceIDs(uLONG type) override;                                          \
  void ReleaseResource(uLONG type, sWORD id) override;                                      \
  void ReleaseResource(VHandle resource) override;                                          \
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) override;                  \
  void GetResourceName(VString& out, uLONG type, sWORD id) override;                        \
  void GetResourceName(VString& out, VHandle resource) override

// Counting, locking and sizing the resources of a file of its own kind, declared at once.
#define QZ_RESOURCE_FILE_ACCESS_OVERRIDES                      \
  sWORD CountResources(uLONG type) override;                   \
  char* LockResource(VHandle resource) override;               \
  void UnlockResource(VHandle resource) override;              \
  sLONG GetResourceSize(VHandle resource) override;            \
  bool SetResourceSize(VHandle resource, sLONG size) override; \
  VHandle DetachResource(VHandle resource) override;           \
  sLONG GetResourceSize(uLONG type, sWORD id) override;        \
  bool ResourceExists(uLONG type, sWORD id) override

// Adding, removing and renaming the resources of a writable file of its own kind, declared at
// once (the other AddResource stays in sight).
#define QZ_RESOURCE_FILE_WRITE_OVERRIDES                                                               \
  using VResourceFile_rw::AddResource;                                                                 \
  sWORD AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) override; \
  bool RemoveResource(VHandle resource) override;                                                      \
  bool RemoveResource(uLONG type, sWORD id) override;                                                  \
  bool RemoveNamedResource(uLONG type, const VString& name) override;                                  \
  sLONG Flush() override;                                                                              \
  void ChangedResource(VHandle resource) override;                                                     \
  bool RemoveResources(uLONG type) override;                                                           \
  void SetResourceName(uLONG type, sWORD id, const VString& name) override

class VResourceFile_base : public VObject {
 public:
  ResourceFlipProc GetSwapProc() const { return fSwapProc; }

 protected:
  ResourceFlipProc fSwapProc = nullptr;
  // The last string list GetIndString read, kept with its id (a missing list too).
  VHandle fStringListHandle = nullptr;
  sWORD fStringListNumber = -1;
};

class VResourceFile : public VResourceFile_base {
 public:
  // The copy flag, when given, is set when the handle was made for this call rather than being
  // the file's own; either kind goes back with ReleaseResource.
  virtual VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) = 0;
  virtual VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) = 0;
  virtual VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) = 0;
  virtual VHandle GetResource(uLONG type, sWORD id, bool* outCopy) = 0;
  virtual sWORD GetResourceID(VHandle resource) = 0;
  virtual sWORD GetIndResourceID(uLONG type, sWORD index) = 0;
  virtual sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) = 0;
  virtual sWORD GetNamedResourceID(uLONG type, const char* name) = 0;
  virtual sWORD GetNamedResourceID(uLONG type, const VString& name) = 0;
  // New arrays owned by the caller; null when the file is not open.
  virtual VArrayLong* GetResourceTypes() = 0;
  virtual sWORD GetUniqueID(uLONG type) = 0;
  virtual VArrayString* GetResourceNames(uLONG type) = 0;
  virtual VArrayWord* GetResourceIDs(uLONG type) = 0;
  virtual void ReleaseResource(uLONG type, sWORD id) = 0;
  virtual void ReleaseResource(VHandle resource) = 0;
  virtual VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) = 0;
  virtual void GetResourceName(VString& out, uLONG type, sWORD id) = 0;
  virtual void GetResourceName(VString& out, VHandle resource) = 0;
  virtual bool IsOpen() = 0;
  virtual sWORD CountResources(uLONG type) = 0;
  virtual char* LockResource(VHandle resource) = 0;
  virtual void UnlockResource(VHandle resource) = 0;
  virtual sLONG GetResourceSize(VHandle resource) = 0;
  virtual bool SetResourceSize(VHandle resource, sLONG size) = 0;
  // A memory handle of the data that belongs to the caller.
  virtual VHandle DetachResource(VHandle resource) = 0;
  virtual sLONG GetResourceSize(uLONG type, sWORD id) = 0;
  virtual bool ResourceExists(uLONG type, sWORD id) = 0;
  virtual void BeginUse() {}
  virtual void EndUse() {}
  // 0 the Mac character set, 1 the Windows ANSI code page.
  virtual sLONG GetCharSet() = 0;
  virtual ResourceFlipProc SetSwapProc(ResourceFlipProc proc);

  // Writable files override these; a read-only file refuses every change.
  virtual sWORD AddResource(uLONG /*type*/, sWORD /*id*/, const VString* /*name*/, const void* /*data*/,
                            sLONG /*size*/) {
    return -1;
  }
  virtual void ChangedResource(VHandle /*resource*/) {}
  virtual bool RemoveResource(uLONG /*type*/, sWORD /*id*/) { return false; }

  // Index 1 or more: that string of the 'STR#' list; 0 or less: the 'STR ' resource. Empty when
  // missing.
  void GetIndString(VString& out, sWORD listId, sWORD index);
  void GetNamedIndString(VString& out, const VString& listName, sWORD index);
  // Null when the list is missing or empty.
  VArrayString* GetStringList(sWORD listId);
  VArrayString* GetStringList(const VString& listName);
  void GetStringList(sWORD listId, VArrayString& array);
  void GetStringList(const VString& listName, VArrayString& array);
  void AppendStringList(sWORD listId, VArrayString& array);
  // Plain text, ":xliff:KEY" (the host's localization) or ":LIST[,INDEX]" (the host's string,
  // else this file's).
  void ResolveStringRef(VString& out, const uBYTE* pstring);

 protected:
  // A file drops a handle it disposes of from the string-list cache, and a list found missing
  // when it adds a resource (the list may be that one).
  void ForgetStringListHandle(VHandle resource);
  void ForgetMissingStringList() {
    if (!fStringListHandle) fStringListNumber = -1;
  }
};

class VResourceFile_rw : public VResourceFile {
 public:
  // Id -1 asks for a new one; the data are copied. The id given, -1 on failure.
  sWORD AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) override = 0;
  // Consumes the handle (the variable becomes null whatever the answer).
  virtual sWORD AddResource(VHandle& data, uLONG type, sWORD id, const VString* name);
  virtual bool RemoveResource(VHandle resource) = 0;
  bool RemoveResource(uLONG type, sWORD id) override = 0;
  virtual bool RemoveNamedResource(uLONG type, const VString& name) = 0;
  // 0 when the contents reached the store.
  virtual sLONG Flush() = 0;
  void ChangedResource(VHandle resource) override = 0;
  virtual bool RemoveResources(uLONG type) = 0;
  virtual void SetResourceName(uLONG type, sWORD id, const VString& name) = 0;

  // The strings as one list resource of the type (a host-order count, then Mac-set
  // length-prefixed strings), replacing the one of that id; AddResource's answer.
  sWORD PutStringList(const VArrayString& strings, sWORD id, const VString* name, uLONG type);
};

// A string list's bytes: its strings, at most the ones wholly inside.
void ReadStringListData(const uBYTE* data, sLONG size, VArrayString& into);
// A string list's stored bytes: its count in host order, then each text as a Mac string (at most
// 32767 of them).
std::vector<uBYTE> MakeStringListData(const VArrayString& strings);

// A text with a "%" that is not its last character keeps what follows the character after that
// first "%" (menu and button titles carry a code there).
void StripPercentCode(VString& text);

// A resource name that spells a number (-32768 to 32767) names the id: true and the id.
bool ResourceIdFromName(const VString& name, sWORD* outId);

// The process-wide host resource file that the engine bridge publishes (null before).
VResourceFile* GetHostResourceFile();
void SetHostResourceFile(VResourceFile* file);

}  // namespace oldbox
