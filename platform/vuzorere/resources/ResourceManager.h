#pragma once
// The compatibility layer's Resource Manager: resource-fork files known by 16-bit reference
// numbers, searched from the current file towards the oldest, resources held in the layer's
// handles. Paths and names are length-prefixed texts in the Mac character set. Every call
// leaves its result for ResError, as a Mac OS error number (0 for success).
#include <cstdint>

#include "platform/vuzorere/MacFiles.h"
#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

using ResType = uint32_t;
// (direction 1 file to host, 0 host to file; type; size; data) -> true when it knew the type.
using ResourceSwapProc = bool (*)(int32_t direction, uint32_t type, int32_t size, void* data);

constexpr OSErr resNotFound = -192;
constexpr OSErr resFNotFound = -193;
constexpr OSErr addResFailed = -194;
constexpr OSErr rmvResFailed = -196;
constexpr OSErr mapReadErr = -199;

constexpr int16_t resChanged = 0x02;

int16_t CurResFile();
void UseResFile(int16_t refNum);
// Read and write when the file allows it, else read only; the file becomes current. -1 when it
// cannot be opened.
int16_t OpenResFile(const unsigned char* path);
// The resources of the file the record names (permission 1 read only, else read and
// write when the file allows it).
int16_t FSpOpenResFile(const FSSpec& spec, int8_t permission);
// An empty resource file; an existing file is left as it is (and the call fails).
void CreateResFile(const unsigned char* path);
// Writes the file's changes first.
void CloseResFile(int16_t refNum);
void UpdateResFile(int16_t refNum);
// The procedure that turns the file's resources between file and host order.
void SetResourceSwapProc(int16_t refNum, ResourceSwapProc proc);
OSErr ResError();
// The error of a resource call made outside the layer (the runtime's resource commands): ResError
// answers it until the next call.
void SetResError(OSErr error);
void SetResLoad(bool load);

Handle GetResource(ResType type, int16_t id);
Handle Get1Resource(ResType type, int16_t id);
// The 'PICT' resource of that id.
Handle GetPicture(int16_t id);
Handle GetNamedResource(ResType type, const unsigned char* name);
Handle GetIndResource(ResType type, int16_t index);
int16_t CountResources(ResType type);
// The current file's types, 1 to Count1Types.
int16_t Count1Types();
void Get1IndType(ResType* outType, int16_t index);
// Unused in every open file; Unique1ID: in the current one.
int16_t UniqueID(ResType type);
int16_t Unique1ID(ResType type);
void GetResInfo(Handle resource, int16_t* outId, ResType* outType, unsigned char* outName);
void SetResInfo(Handle resource, int16_t id, const unsigned char* name);
int16_t GetResAttrs(Handle resource);
// To the current file, which takes the handle.
void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name);
// Only a resource of the current file can be removed.
void RemoveResource(Handle resource);
void ReleaseResource(Handle resource);
void DetachResource(Handle resource);
void LoadResource(Handle resource);
void ChangedResource(Handle resource);
void WriteResource(Handle resource);
int32_t GetResourceSizeOnDisk(Handle resource);

// Closes every file (their changes are written) and forgets the layer's table.
void CloseAllResFiles();

// Who keeps the files behind the calls above, each call answered as described there. The layer
// reads no layout itself: the legacy toolbox, which holds the one reader and writer of resource
// forks, installs its keeper when it starts. Without one every call finds nothing and fails
// with resFNotFound.
class ResourceFileKeeper {
 public:
  virtual ~ResourceFileKeeper() = default;
  virtual int16_t CurResFile() = 0;
  virtual void UseResFile(int16_t refNum) = 0;
  virtual int16_t OpenResFile(const unsigned char* path) = 0;
  virtual int16_t FSpOpenResFile(const FSSpec& spec, int8_t permission) = 0;
  virtual void CreateResFile(const unsigned char* path) = 0;
  virtual void CloseResFile(int16_t refNum) = 0;
  virtual void UpdateResFile(int16_t refNum) = 0;
  virtual void SetResourceSwapProc(int16_t refNum, ResourceSwapProc proc) = 0;
  virtual OSErr ResError() = 0;
  virtual void SetResError(OSErr error) = 0;
  virtual void SetResLoad(bool load) = 0;
  virtual Handle GetResource(ResType type, int16_t id) = 0;
  virtual Handle Get1Resource(ResType type, int16_t id) = 0;
  virtual Handle GetNamedResource(ResType type, const unsigned char* name) = 0;
  virtual Handle GetIndResource(ResType type, int16_t index) = 0;
  virtual int16_t CountResources(ResType type) = 0;
  virtual int16_t Count1Types() = 0;
  virtual void Get1IndType(ResType* outType, int16_t index) = 0;
  virtual int16_t UniqueID(ResType type) = 0;
  virtual int16_t Unique1ID(ResType type) = 0;
  virtual void GetResInfo(Handle resource, int16_t* outId, ResType* outType, unsigned char* outName) = 0;
  virtual void SetResInfo(Handle resource, int16_t id, const unsigned char* name) = 0;
  virtual int16_t GetResAttrs(Handle resource) = 0;
  virtual void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name) = 0;
  virtual void RemoveResource(Handle resource) = 0;
  virtual void ReleaseResource(Handle resource) = 0;
  virtual void DetachResource(Handle resource) = 0;
  virtual void LoadResource(Handle resource) = 0;
  virtual void ChangedResource(Handle resource) = 0;
  virtual void WriteResource(Handle resource) = 0;
  virtual int32_t GetResourceSizeOnDisk(Handle resource) = 0;
  virtual void CloseAll() = 0;
};

// The keeper installed before.
ResourceFileKeeper* SetResourceFileKeeper(ResourceFileKeeper* keeper);
ResourceFileKeeper* GetResourceFileKeeper();

// Called with the name of every call above while set, for tests that follow the calls made.
using ResourceCallWatcher = void (*)(const char* call);
ResourceCallWatcher SetResourceCallWatcher(ResourceCallWatcher watcher);

}  // namespace vuzorere
