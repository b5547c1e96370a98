// qzupdater: finishes a client's automatic update once the client has quit. It waits for the
// client's process to end, swaps the expanded new client and the client's folder in one rename
// (the path always holds the old client or the new one), moves the old one into "$TrashQz/NAME"
// beside it (the next start sends that to the trash) and starts the client again.
//   qzupdater --wait PID --client FOLDER --new FOLDER [-- PROGRAM ARGUMENTS...]
// Nothing is deleted here: a failed step puts the old client back.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "network/transport/QzClientUpdate.h"

namespace fs = std::filesystem;

namespace {

// An ended process its parent has not reaped yet is gone too: its parent may be waiting for
// this program's output to end.
bool Gone(pid_t pid) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Both paths exchanged at once, where the file system can.
bool Exchange(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// A rename, or a copy and removal when the two lie on different file systems.
bool MoveTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) return false;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    fs::remove_all(to, ec);
    return false;
  }
  fs::remove_all(from, ec);
  return true;
}

constexpr const char* kUsage =
    "Usage: qzupdater --wait PID --client FOLDER --new FOLDER [-- PROGRAM ARGUMENTS...]\n"
    "Finishes a client's automatic update once the client has quit: waits for the process PID to\n"
    "end, swaps the new client FOLDER in for the client's FOLDER in one rename, moves the old one\n"
    "into $TrashQz beside it, and starts PROGRAM with its ARGUMENTS again.\n"
    "  --wait PID     the client's process, waited for (at most 60 seconds)\n"
    "  --client FOLDER  the client's folder, replaced\n"
    "  --new FOLDER   the expanded new client\n"
    "  --version      print the version and exit\n"
    "  --help         print this help and exit\n";

int Fail(const std::string& text) {
  std::cerr << "qzupdater: " << text << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  pid_t wait = 0;
  fs::path client, fresh;
  std::vector<char*> restart;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << "qzupdater " QZ_VERSION_TEXT "\n";
      return 0;
    }
    if (a == "--wait" && i + 1 < argc) {
      wait = pid_t(std::atol(argv[++i]));
    } else if (a == "--client" && i + 1 < argc) {
      client = argv[++i];
    } else if (a == "--new" && i + 1 < argc) {
      fresh = argv[++i];
    } else if (a == "--") {
      for (++i; i < argc; ++i) restart.push_back(argv[i]);
    } else {
      return Fail("unknown argument " + a);
    }
  }
  std::error_code ec;
  if (client.empty() || fresh.empty() || !fs::is_directory(fresh, ec) || !fs::is_directory(client, ec))
    return Fail("usage: qzupdater --wait PID --client FOLDER --new FOLDER [-- PROGRAM ARGUMENTS...]");
  client = fs::absolute(client);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Gone(wait)) {
    if (std::chrono::steady_clock::now() > deadline) return Fail("the client did not quit");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A program to restart from inside the client's folder must be there in the new one before
  // anything moves: else the user would be left with no client at all.
  if (!restart.empty()) {
    const fs::path relative = fs::absolute(restart[0]).lexically_normal().lexically_relative(client);
    if (!relative.empty() && *relative.begin() != ".." && ::access((fresh / relative).c_str(), X_OK) != 0)
      return Fail("the new client has no " + relative.string() + "; the old one stays");
  }
  // Each client its own: clients beside each other do not recycle one another's replaced files.
  const fs::path trash = client.parent_path() / kQzReplacedFiles / client.filename();
  fs::create_directories(trash, ec);
  fs::path aside = trash / client.filename();
  for (int n = 2; fs::exists(aside, ec); ++n) aside = trash / (client.filename().string() + "." + std::to_string(n));
  fs::path old = aside;
  if (Exchange(fresh, client)) {
    // The old client now lies where the new one was; it joins the replaced files, or stays there
    // for the next start to send to the trash.
    if (!MoveTree(fresh, aside)) {
      old = fresh;
      std::cerr << "qzupdater: cannot move the old client to " << trash.string() << "; it stays in "
                << fresh.string() << " until the next start sends it to the trash\n";
    }
  } else {
    if (!MoveTree(client, aside)) return Fail("cannot move " + client.string() + " aside");
    if (!MoveTree(fresh, client)) {
      MoveTree(aside, client);
      return Fail("cannot put the new client in place; the old one is back");
    }
  }
  std::cout << "qzupdater: " << client.string() << " replaced\n";
  std::cout.flush();
  if (restart.empty()) return 0;
  restart.push_back(nullptr);
  ::execv(restart[0], restart.data());
  // The new client does not start: the old one goes back in place and starts instead.
  const std::string why = std::strerror(errno);
  if (old == fresh ? Exchange(fresh, client) : (MoveTree(client, fresh) && MoveTree(aside, client))) {
    std::cerr << "qzupdater: cannot start " << restart[0] << " (" << why << "); the old client is back\n";
    ::execv(restart[0], restart.data());
  }
  return Fail(std::string("cannot start ") + restart[0] + " (" + why + ")");
}
