#include "maintenance/center/VDataSwap.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

uLONG8 Inode(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? uLONG8(st.st_ino) : 0;
}

// Plan, one line per file: the inode of the new file, whether its place held a file, then the
// two paths, each on a line of its own.
struct PlanItem {
  uLONG8 inode = 0;
  bool replaced = false;
  std::string from, to;
};

bool WritePlan(const std::string& path, const std::vector<PlanItem>& plan) {
  const std::string work = path + ".part";
  {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    out << "qzswap 1\n" << plan.size() << "\n";
    for (const PlanItem& item : plan) out << item.inode << " " << (item.replaced ? 1 : 0) << "\n" << item.from << "\n" << item.to << "\n";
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
  if (!std::getline(in, magic) || magic != "qzswap 1" || !(in >> count) || count > 100000) return false;
  in.ignore(1);
  for (size_t i = 0; i < count; ++i) {
    PlanItem item;
    int replaced = 0;
    if (!(in >> item.inode >> replaced)) return false;
    in.ignore(1);
    if (!std::getline(in, item.from) || !std::getline(in, item.to)) return false;
    item.replaced = replaced != 0;
    plan.push_back(std::move(item));
  }
  return true;
}

// Puts back one file if it was exchanged (its place holds the new file's inode).
bool Undo(const PlanItem& item) {
  if (Inode(item.to) != item.inode) return true;  // not exchanged yet
  if (item.replaced) return Exchange(item.from, item.to);
  return std::rename(item.to.c_str(), item.from.c_str()) == 0;
}

}  // namespace

void SetDataSwapStepHook(std::function<void(int step)> hook) { gStepHook = std::move(hook); }

VError SwapInFiles(const std::string& dataFolder, const std::vector<VDataSwapItem>& items) {
  if (!RecoverDataSwap(dataFolder)) return VE_FILE_CANNOT_RENAME;
  std::vector<PlanItem> plan;
  for (const VDataSwapItem& item : items) {
    // The plan keeps a path a line: one holding a line break could never be read back.
    if (item.from.find('\n') != std::string::npos || item.to.find('\n') != std::string::npos) return VE_INVALID_PARAMETER;
    PlanItem p;
    p.inode = Inode(item.from);
    if (p.inode == 0) return VE_FILE_NOT_FOUND;
    std::error_code ec;
    p.replaced = fs::exists(fs::symlink_status(item.to, ec));
    // The new files' bytes durable before the plan can make them the data.
    if (!SyncPath(item.from)) return VE_FILE_CANNOT_WRITE;
    p.from = fs::absolute(item.from).string();
    p.to = fs::absolute(item.to).string();
    if (!p.replaced) {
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
  Step(0);
  VError err = VE_OK;
  for (size_t i = 0; i < plan.size() && err == VE_OK; ++i) {
    const PlanItem& item = plan[i];
    const bool done = item.replaced ? Exchange(item.from, item.to) : std::rename(item.from.c_str(), item.to.c_str()) == 0;
    if (!done) err = VE_FILE_CANNOT_RENAME;
    Step(int(i) + 1);
  }
  if (err == VE_OK) {
    for (const PlanItem& item : plan) SyncPath(fs::path(item.to).parent_path().string());
    // The new files are the data from here on.
    if (std::remove(planPath.c_str()) != 0 || !SyncPath(dataFolder)) err = VE_FILE_CANNOT_DELETE;
    Step(int(plan.size()) + 1);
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
  for (const PlanItem& item : plan) SyncPath(fs::path(item.to).parent_path().string());
  return std::remove(planPath.c_str()) == 0 && SyncPath(dataFolder);
}
