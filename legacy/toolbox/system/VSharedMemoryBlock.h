#pragma once
// A named block of bytes that processes of one machine share: capacity and a protected flag
// (only the creator writes), then the data. Every access holds the block's process-shared
// mutex, which a holder that died without releasing it leaves acquirable. Created blocks are
// listed, with their creator's process id, in a folder of the user's runtime directory, so
// that an open of a block whose creator died removes it.
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VString;

class VSharedMemoryBlock {
 public:
  // At most this many bytes of name; no "/".
  static constexpr size_t kMaxNameLength = 250;
  static constexpr int kLockTimeoutMs = 5000;

  VSharedMemoryBlock() = default;
  ~VSharedMemoryBlock() { Close(); }
  VSharedMemoryBlock(const VSharedMemoryBlock&) = delete;
  VSharedMemoryBlock& operator=(const VSharedMemoryBlock&) = delete;

  // False when the name is not valid or a block of that name exists (left untouched).
  bool Create(const VString& name, sLONG capacity, bool isProtected);
  bool Create(const std::string& name, sLONG capacity, bool isProtected);
  // A block of the handle's size holding its bytes.
  bool CreateFromHandle(const VString& name, VHandle handle, bool isProtected);
  // False when no such block exists; one whose creator died is removed with its entry.
  bool Open(const VString& name);
  bool Open(const std::string& name);
  // Unmaps; a creator also removes the block's name and its entry.
  void Close();

  bool IsOpen() const { return fView != nullptr; }
  bool IsCreator() const { return fCreated; }
  const std::string& GetName() const { return fName; }

  // The bytes moved, cut to the capacity; 0 outside it, when the lock is not had in time,
  // or (writing) on a protected block of another's.
  sLONG WriteAt(const void* source, sLONG length, sLONG offset);
  sLONG ReadAt(void* target, sLONG length, sLONG offset);
  // The 4-byte slot at the offset raised to a multiple of 4; the previous value (0 outside).
  sLONG GetLongAt(sLONG offset);
  sLONG SetLongAt(sLONG value, sLONG offset);
  sLONG AddLongAt(sLONG value, sLONG offset);
  // The capacity (0 and false when not open).
  sLONG GetInfo(bool* outProtected) const;
  // The data (after the 8-byte header); null when not open.
  void* GetData() const;
  void Flush();
  // The mapping's size for a capacity: capacity + 8 raised to a multiple of 8.
  static size_t MappingSize(sLONG capacity) { return (size_t(capacity) + 15) & ~size_t(7); }

  // Holds the block's mutex over several accesses (they nest). False when not had in time.
  bool AcquireLock();
  void ReleaseLock();

  // The names of the blocks listed, in no particular order.
  static std::vector<std::string> ListRegisteredBlocks();
  // The folder of the list: $XDG_RUNTIME_DIR/Qz/SharedMemory (empty when the variable is not
  // set: blocks then work unlisted).
  static std::string RegistryFolder();

 private:
  enum SlotOperation { kSlotGet, kSlotSet, kSlotAdd };
  sLONG SlotAt(SlotOperation operation, sLONG value, sLONG offset);
  bool OpenMutex();
  bool MayWrite() const;

  std::string fName;
  bool fCreated = false;
  bool fReadOnly = false;
  bool fProtected = false;
  sLONG fCapacity = 0;
  uint8_t* fView = nullptr;
  size_t fViewSize = 0;
  struct SharedLock;
  SharedLock* fLock = nullptr;
};

}  // namespace oldbox
