#include "legacy/toolbox/system/VSharedMemoryBlock.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

namespace {

constexpr int32_t kLockReady = 2;
constexpr size_t kSharedHeaderSize = 8;

bool IsValidSharedBlockName(const std::string& name) {
  return !name.empty() && name.size() <= VSharedMemoryBlock::kMaxNameLength &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string SharedBlockObject(const std::string& name) { return "/" + name; }
std::string SharedMutexObject(const std::string& name) { return "/" + name + "_mx"; }

std::string SharedBlockText(const VString& name) {
  char buffer[256];
  name.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  return buffer;
}

std::string RegistryEntry(const std::string& name) {
  std::string folder = VSharedMemoryBlock::RegistryFolder();
  return folder.empty() ? folder : folder + "/" + name;
}

// The creator's process id written in the block's entry; 0 when there is none.
pid_t ReadRegisteredCreator(const std::string& name) {
  std::string entry = RegistryEntry(name);
  if (entry.empty()) return 0;
  FILE* file = std::fopen(entry.c_str(), "r");
  if (!file) return 0;
  long pid = 0;
  if (std::fscanf(file, "%ld", &pid) != 1) pid = 0;
  std::fclose(file);
  return pid > 0 ? pid_t(pid) : 0;
}

bool IsProcessGone(pid_t pid) { return pid > 0 && kill(pid, 0) == -1 && errno == ESRCH; }

// Failures leave the block unlisted, nothing more.
void RegisterSharedBlock(const std::string& name) {
  std::string folder = VSharedMemoryBlock::RegistryFolder();
  if (folder.empty()) return;
  std::string parent = folder.substr(0, folder.rfind('/'));
  mkdir(parent.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  std::string entry = RegistryEntry(name);
  std::string temporary = entry + ".new" + std::to_string(getpid());
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) return;
  std::fprintf(file, "%ld\n", long(getpid()));
  if (std::fclose(file) != 0 || std::rename(temporary.c_str(), entry.c_str()) != 0) std::remove(temporary.c_str());
}

void UnregisterSharedBlock(const std::string& name) {
  std::string entry = RegistryEntry(name);
  if (!entry.empty()) std::remove(entry.c_str());
}

// A block whose creator is gone: POSIX objects outlive their process, so its name and entry
// are taken away here. True when that was the case.
bool RemoveIfCreatorGone(const std::string& name) {
  if (!IsProcessGone(ReadRegisteredCreator(name))) return false;
  shm_unlink(SharedBlockObject(name).c_str());
  shm_unlink(SharedMutexObject(name).c_str());
  UnregisterSharedBlock(name);
  return true;
}

}  // namespace

struct VSharedMemoryBlock::SharedLock {
  std::atomic<int32_t> state;
  pthread_mutex_t mutex;
};

std::string VSharedMemoryBlock::RegistryFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::string();
  return std::string(runtime) + "/Qz/SharedMemory";
}

std::vector<std::string> VSharedMemoryBlock::ListRegisteredBlocks() {
  std::vector<std::string> names;
  std::string folder = RegistryFolder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    if (name == "." || name == ".." || name.find(".new") != std::string::npos) continue;
    names.push_back(name.substr(0, 255));
  }
  closedir(dir);
  return names;
}

bool VSharedMemoryBlock::OpenMutex() {
  const std::string object = SharedMutexObject(fName);
  bool made = false;
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    made = true;
    if (ftruncate(fd, sizeof(SharedLock)) != 0) {
      close(fd);
      shm_unlink(object.c_str());
      return false;
    }
  } else if (errno == EEXIST) {
    fd = shm_open(object.c_str(), O_RDWR, 0600);
    if (fd < 0) return false;
    // Its maker may still be sizing it.
    struct stat info {};
    for (int i = 0; i < 100 && fstat(fd, &info) == 0 && size_t(info.st_size) < sizeof(SharedLock); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (size_t(info.st_size) < sizeof(SharedLock)) {
      close(fd);
      return false;
    }
  } else {
    return false;
  }
  void* address = mmap(nullptr, sizeof(SharedLock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (address == MAP_FAILED) return false;
  fLock = static_cast<SharedLock*>(address);
  if (made) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&fLock->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    fLock->state.store(kLockReady, std::memory_order_release);
    return true;
  }
  for (int i = 0; i < 500 && fLock->state.load(std::memory_order_acquire) != kLockReady; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (fLock->state.load(std::memory_order_acquire) == kLockReady) return true;
  munmap(fLock, sizeof(SharedLock));
  fLock = nullptr;
  return false;
}

bool VSharedMemoryBlock::Create(const VString& name, sLONG capacity, bool isProtected) {
  return Create(SharedBlockText(name), capacity, isProtected);
}

bool VSharedMemoryBlock::Create(const std::string& name, sLONG capacity, bool isProtected) {
  if (IsOpen() || capacity < 0 || !IsValidSharedBlockName(name)) return false;
  const std::string object = SharedBlockObject(name);
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST && RemoveIfCreatorGone(name))
    fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const size_t size = MappingSize(capacity);
  void* address = ftruncate(fd, off_t(size)) == 0
                      ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                      : MAP_FAILED;
  close(fd);
  if (address == MAP_FAILED) {
    shm_unlink(object.c_str());
    return false;
  }
  fName = name;
  fView = static_cast<uint8_t*>(address);
  fViewSize = size;
  const int32_t header[2] = {capacity, isProtected ? 1 : 0};
  std::memcpy(fView, header, sizeof header);
  msync(fView, fViewSize, MS_SYNC);
  if (!OpenMutex()) {
    munmap(fView, fViewSize);
    fView = nullptr;
    shm_unlink(object.c_str());
    return false;
  }
  fCreated = true;
  fCapacity = capacity;
  fProtected = isProtected;
  RegisterSharedBlock(name);
  return true;
}

bool VSharedMemoryBlock::CreateFromHandle(const VString& name, VHandle handle, bool isProtected) {
  if (!handle) return false;
  VMemoryMgr* memory = VMemoryMgr::Get();
  const sLONG size = memory->GetHandleSize(handle);
  if (!Create(name, size, isProtected)) return false;
  const char* bytes = memory->LockHandle(handle);
  std::memcpy(fView + kSharedHeaderSize, bytes, size_t(size));
  memory->UnlockHandle(handle);
  Flush();
  return true;
}

bool VSharedMemoryBlock::Open(const VString& name) { return Open(SharedBlockText(name)); }

bool VSharedMemoryBlock::Open(const std::string& name) {
  if (IsOpen() || !IsValidSharedBlockName(name)) return false;
  const std::string object = SharedBlockObject(name);
  int fd = shm_open(object.c_str(), O_RDWR, 0600);
  if (fd < 0) {
    if (errno == ENOENT) UnregisterSharedBlock(name);
    return false;
  }
  if (RemoveIfCreatorGone(name)) {
    close(fd);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || size_t(info.st_size) < kSharedHeaderSize) {
    close(fd);
    return false;
  }
  const size_t size = size_t(info.st_size);
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    close(fd);
    return false;
  }
  int32_t header[2];
  std::memcpy(header, address, sizeof header);
  // The header is another process's word: a capacity the mapping cannot hold is refused.
  if (header[0] < 0 || MappingSize(header[0]) > size) {
    munmap(address, size);
    close(fd);
    return false;
  }
  fName = name;
  if (!OpenMutex()) {
    munmap(address, size);
    close(fd);
    return false;
  }
  fProtected = header[1] == 1;
  if (fProtected) {
    munmap(address, size);
    address = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    fReadOnly = true;
  }
  close(fd);
  if (address == MAP_FAILED) {
    munmap(fLock, sizeof(SharedLock));
    fLock = nullptr;
    return false;
  }
  fView = static_cast<uint8_t*>(address);
  fViewSize = size;
  fCapacity = header[0];
  fCreated = false;
  return true;
}

void VSharedMemoryBlock::Close() {
  if (fView) munmap(fView, fViewSize);
  if (fLock) munmap(fLock, sizeof(SharedLock));
  if (fCreated) {
    shm_unlink(SharedBlockObject(fName).c_str());
    shm_unlink(SharedMutexObject(fName).c_str());
    UnregisterSharedBlock(fName);
  }
  fView = nullptr;
  fLock = nullptr;
  fViewSize = 0;
  fCreated = fReadOnly = fProtected = false;
  fCapacity = 0;
  fName.clear();
}

bool VSharedMemoryBlock::AcquireLock() {
  if (!fLock) return false;
  timespec until {};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += kLockTimeoutMs / 1000;
  until.tv_nsec += long(kLockTimeoutMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
  const int result = pthread_mutex_timedlock(&fLock->mutex, &until);
  if (result == EOWNERDEAD) {
    // Its holder died: the data are as it left them, and the lock is ours.
    pthread_mutex_consistent(&fLock->mutex);
    return true;
  }
  return result == 0;
}

void VSharedMemoryBlock::ReleaseLock() {
  if (fLock) pthread_mutex_unlock(&fLock->mutex);
}

bool VSharedMemoryBlock::MayWrite() const { return !fReadOnly && !(fProtected && !fCreated); }

sLONG VSharedMemoryBlock::WriteAt(const void* source, sLONG length, sLONG offset) {
  if (!IsOpen() || !MayWrite() || offset < 0 || offset > fCapacity || length <= 0) return 0;
  if (!AcquireLock()) return 0;
  const sLONG count = length < fCapacity - offset ? length : fCapacity - offset;
  std::memcpy(fView + kSharedHeaderSize + offset, source, size_t(count));
  ReleaseLock();
  return count;
}

sLONG VSharedMemoryBlock::ReadAt(void* target, sLONG length, sLONG offset) {
  if (!IsOpen() || offset < 0 || offset > fCapacity || length <= 0) return 0;
  if (!AcquireLock()) return 0;
  const sLONG count = length < fCapacity - offset ? length : fCapacity - offset;
  std::memcpy(target, fView + kSharedHeaderSize + offset, size_t(count));
  ReleaseLock();
  return count;
}

sLONG VSharedMemoryBlock::SlotAt(SlotOperation operation, sLONG value, sLONG offset) {
  if (!IsOpen() || offset < 0) return 0;
  const sLONG8 slot = (sLONG8(offset) + 3) & ~sLONG8(3);
  if (slot + 4 > fCapacity) return 0;
  if (!AcquireLock()) return 0;
  uint8_t* at = fView + kSharedHeaderSize + slot;
  sLONG previous;
  std::memcpy(&previous, at, 4);
  if (operation != kSlotGet && MayWrite()) {
    const sLONG next = operation == kSlotSet ? value : sLONG(uLONG(value) + uLONG(previous));
    std::memcpy(at, &next, 4);
  }
  ReleaseLock();
  return previous;
}

sLONG VSharedMemoryBlock::GetLongAt(sLONG offset) { return SlotAt(kSlotGet, 0, offset); }
sLONG VSharedMemoryBlock::SetLongAt(sLONG value, sLONG offset) { return SlotAt(kSlotSet, value, offset); }
sLONG VSharedMemoryBlock::AddLongAt(sLONG value, sLONG offset) { return SlotAt(kSlotAdd, value, offset); }

sLONG VSharedMemoryBlock::GetInfo(bool* outProtected) const {
  if (outProtected) *outProtected = IsOpen() && fProtected;
  return IsOpen() ? fCapacity : 0;
}

void* VSharedMemoryBlock::GetData() const { return fView ? fView + kSharedHeaderSize : nullptr; }

void VSharedMemoryBlock::Flush() {
  if (fView) msync(fView, fViewSize, MS_SYNC);
}

}  // namespace oldbox
