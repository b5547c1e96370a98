#include "maintenance/center/VDataSwap.h"

#include "maintenance/archive/VFileDurability.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace nexa;
namespace fs = std::filesystem;

namespace {

std::function<void(int)> gStepHook;

void Step(int step) {
  if (gStepHook) gStepHook(step);
}

bool Exchange(const std::string& a, const std::string& b) {
  return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// A kept file never takes the place of one already there.
bool MoveToFreeName(const std::string& from, const std::string& to) {
  return ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The volume a name is (or would be made) on: that of the nearest folder holding it that exists
// (a rename acts on the name in its folder, whatever a symbolic link there points to).
dev_t VolumeOf(const std::string& path) {
  struct stat st{};
  for (fs::path at = fs::path(path).parent_path(); !at.empty(); at = at.parent_path()) {
    if (::stat(at.c_str(), &st) == 0) return st.st_dev;
    if (at == at.parent_path()) break;
  }
  return dev_t(-1);
}

uLONG8 Inode(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 ? uLONG8(st.st_ino) : 0;
}

// Plan, per file: the inodes of the new file and of the one it replaces (0: none), then the
// three paths, each on a line of its own (an empty line for an empty one). A plan of the first
// version (no second inode, no keep name) is still read.
struct PlanItem {
  uLONG8 newInode = 0, oldInode = 0;
  std::string from, to, keepAs;
  bool Replaces() const { return oldInode != 0; }
  const std::string& DisplacedAt() const { return from.empty() ? to : from; }
};

bool WritePlan(const std::string& path, const std::vector<PlanItem>& plan) {
  const std::string work = path + ".part";
  {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    out << "qzswap 2\n" << plan.size() << "\n";
    for (const PlanItem& item : plan)
      out << item.newInode << " " << item.oldInode << "\n" << item.from << "\n" << item.to << "\n" << item.keepAs << "\n";
    if (!out.flush()) return false;
  }
  if (!SyncPath(work) || std::rename(work.c_str(), path.c_str()) != 0) {
    std::remove(work.c_str());
    return false;
  }
  return SyncPath(fs::path(path).parent_path().string());
}

bool ReadPlan(const std::string& path, std::vector<PlanItem>& plan) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  size_t count = 0;
  if (!std::getline(in, magic) || (magic != "qzswap 1" && magic != "qzswap 2") || !(in >> count) || count > 100000) return false;
  const bool first = magic == "qzswap 1";
  in.ignore(1);
  for (size_t i = 0; i < count; ++i) {
    PlanItem item;
    if (first) {
      // The inode of the new file and whether its place held one: that one's inode is unknown,
      // and the exchange alone tells it apart.
      int replaced = 0;
      if (!(in >> item.newInode >> replaced)) return false;
      item.oldInode = replaced ? ~uLONG8(0) : 0;
    } else if (!(in >> item.newInode >> item.oldInode)) {
      return false;
    }
    in.ignore(1);
    if (!std::getline(in, item.from) || !std::getline(in, item.to) || (!first && !std::getline(in, item.keepAs))) return false;
    plan.push_back(std::move(item));
  }
  return true;
}

// Puts back one file: from its kept name, then out of the place the new file took.
bool Undo(const PlanItem& item) {
  if (!item.keepAs.empty() && item.Replaces() && Inode(item.keepAs) == item.oldInode &&
      !MoveToFreeName(item.keepAs, item.DisplacedAt()))
    return false;
  if (item.from.empty() || Inode(item.to) != item.newInode) return true;  // not exchanged yet
  if (item.Replaces()) return Exchange(item.from, item.to);
  return std::rename(item.to.c_str(), item.from.c_str()) == 0;
}

void SyncFoldersOf(const std::vector<PlanItem>& plan) {
  std::set<std::string> folders;
  for (const PlanItem& item : plan)
    for (const std::string* path : {&item.from, &item.to, &item.keepAs})
      if (!path->empty()) folders.insert(fs::path(*path).parent_path().string());
  for (const std::string& folder : folders) SyncPath(folder);
}

}  // namespace

void SetDataSwapStepHook(std::function<void(int step)> hook) { gStepHook = std::move(hook); }

VError SwapInFiles(const std::string& dataFolder, const std::vector<VDataSwapItem>& items) {
  if (!RecoverDataSwap(dataFolder)) return VE_FILE_CANNOT_RENAME;
  std::vector<PlanItem> plan;
  std::error_code ec;
  for (const VDataSwapItem& item : items) {
    // The plan keeps a path a line: one holding a line break could never be read back.
    for (const std::string* path : {&item.from, &item.to, &item.keepAs})
      if (path->find('\n') != std::string::npos) return VE_INVALID_PARAMETER;
    if (item.to.empty() || (item.from.empty() && item.keepAs.empty())) return VE_INVALID_PARAMETER;
    PlanItem p;
    p.to = fs::absolute(item.to).string();
    p.oldInode = Inode(p.to);
    if (item.from.empty() && !p.Replaces()) continue;  // nothing there to move away
    if (!item.from.empty()) {
      p.from = fs::absolute(item.from).string();
      p.newInode = Inode(p.from);
      if (p.newInode == 0) return VE_FILE_NOT_FOUND;
      // The new files' bytes durable before the plan can make them the data.
      if (!SyncTree(p.from)) return VE_FILE_CANNOT_WRITE;
    }
    if (!item.keepAs.empty() && p.Replaces()) {
      p.keepAs = fs::absolute(item.keepAs).string();
      if (fs::exists(fs::symlink_status(p.keepAs, ec))) return VE_FILE_ALREADY_EXISTS;
    }
    // A rename never crosses volumes: refused here, before anything moved.
    const dev_t volume = VolumeOf(p.to);
    if ((!p.from.empty() && VolumeOf(p.from) != volume) || (!p.keepAs.empty() && VolumeOf(p.keepAs) != volume))
      return VE_INVALID_PARAMETER;
    if (!p.Replaces()) {
      fs::create_directories(fs::path(p.to).parent_path(), ec);
      if (ec) return VE_FOLDER_NOT_FOUND;
    }
    plan.push_back(std::move(p));
  }
  const std::string planPath = (fs::path(dataFolder) / kDataSwapPlanName).string();
  if (!WritePlan(planPath, plan)) {
    std::remove(planPath.c_str());
    return VE_FILE_CANNOT_CREATE;
  }
  int step = 0;
  Step(step++);
  VError err = VE_OK;
  for (size_t i = 0; i < plan.size() && err == VE_OK; ++i) {
    const PlanItem& item = plan[i];
    if (!item.from.empty()) {
      const bool done = item.Replaces() ? Exchange(item.from, item.to) : std::rename(item.from.c_str(), item.to.c_str()) == 0;
      if (!done) err = VE_FILE_CANNOT_RENAME;
      Step(step++);
    }
    if (err == VE_OK && !item.keepAs.empty()) {
      if (!MoveToFreeName(item.DisplacedAt(), item.keepAs)) err = VE_FILE_CANNOT_RENAME;
      Step(step++);
    }
  }
  if (err == VE_OK) {
    SyncFoldersOf(plan);
    // The new files are the data from here on, the old ones kept.
    if (std::remove(planPath.c_str()) != 0) err = VE_FILE_CANNOT_DELETE;
    Step(step);
    // Done once the plan is gone: a folder that cannot be synced only leaves the removal less
    // durable, and a crash before it lands finds the plan and undoes it all.
    if (err == VE_OK) SyncPath(dataFolder);
    return err;
  }
  RecoverDataSwap(dataFolder);
  return err;
}

bool RecoverDataSwap(const std::string& dataFolder) {
  const std::string planPath = (fs::path(dataFolder) / kDataSwapPlanName).string();
  std::error_code ec;
  if (!fs::exists(planPath, ec)) {
    std::remove((planPath + ".part").c_str());  // a plan never made whole: nothing was swapped
    return true;
  }
  std::vector<PlanItem> plan;
  if (!ReadPlan(planPath, plan)) return false;
  bool whole = true;
  for (auto it = plan.rbegin(); it != plan.rend(); ++it) whole = Undo(*it) && whole;
  if (!whole) return false;
  SyncFoldersOf(plan);
  return std::remove(planPath.c_str()) == 0 && SyncPath(dataFolder);
}
