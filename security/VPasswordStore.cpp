#include "security/VPasswordStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VFileSafety.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::VPasswordVerifier;

namespace {

constexpr const char* kHeader = "qzpasswords 1";

// The key of the hashes that remember passwords found right: the process's own, never stored.
const std::string& RememberKey() {
  static const std::string key = nexa::RandomBytes(32);
  return key;
}

std::string Remembered(sLONG userID, const std::string& password) {
  return nexa::ScramSignature(RememberKey(), std::to_string(userID) + '\0' + password);
}

std::string DigestHA1(const std::string& name, const std::string& realm, const std::string& password) {
  const std::string text = name + ":" + realm + ":" + password;
  nexa::VString hex;
  nexa::VChecksumMD5::GetChecksumFromBytesHexa(text.data(), nexa::VSize(text.size()), hex);
  return hex.ToUTF8();
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::string VPasswordStore::PathBeside(const std::string& structurePath) {
  if (structurePath.empty()) return std::string();
  return std::filesystem::path(structurePath).replace_extension(".qzpasswords").string();
}

VPasswordStore::VPasswordStore(std::string path) : fPath(std::move(path)) {}

bool VPasswordStore::Load(std::string* outProblem) {
  std::lock_guard<std::mutex> lock(fLock);
  fUsers.clear();
  fSQLAdministrator.clear();
  fModified = false;
  fUnreadable = false;
  if (fPath.empty()) return true;
  auto refuse = [&](const std::string& why) {
    fUsers.clear();
    fSQLAdministrator.clear();
    fUnreadable = true;
    if (outProblem) *outProblem = fPath + ": " + why;
    return false;
  };
  const int fd = ::open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? true : refuse(std::strerror(errno));
  struct stat info {};
  std::string text;
  // Verifiers are not password equivalents, but whoever reads them may guess at leisure, and
  // whoever replaces them logs in.
  if (const std::string problem = nexa::DescribeUnsafeSecretFile(fPath); !problem.empty())
    std::cerr << "qz: warning: " << fPath << " " << problem << ": chmod 600 it, and keep its folder its owner's\n";
  if (::fstat(fd, &info) == 0) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return refuse(std::strerror(errno));
      }
      text.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return refuse("not a passwords file");
  for (int number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string where = "line " + std::to_string(number) + " cannot be read";
    if (words[0] == "sql-administrator" && words.size() == 2) {
      fSQLAdministrator = words[1];
      continue;
    }
    if (words[0] != "user" || (words.size() != 3 && words.size() != 5)) return refuse(where);
    sLONG id = 0;
    const auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), id);
    const auto verifier = VPasswordVerifier::Parse(words[2]);
    if (ec != std::errc() || end != words[1].data() + words[1].size() || id == 0 || !verifier) return refuse(where);
    Entry& entry = fUsers[id];
    entry.verifier = *verifier;
    if (words.size() == 5) {
      if (!nexa::Base64Bytes(words[3], entry.realm) || words[4].size() != 32) return refuse(where);
      entry.ha1 = words[4];
    }
  }
  return true;
}

bool VPasswordStore::IsModified() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fModified;
}

bool VPasswordStore::Save(std::string* outProblem) {
  std::lock_guard<std::mutex> lock(fLock);
  if (fPath.empty() || !fModified) return true;
  auto fail = [&](const std::string& why) {
    if (outProblem) *outProblem = fPath + ": " + why;
    return false;
  };
  if (fUnreadable) return fail("not written over, since it could not be read");
  std::error_code ec;
  if (fUsers.empty() && fSQLAdministrator.empty()) {
    std::filesystem::remove(fPath, ec);
    if (ec) return fail(ec.message());
    fModified = false;
    return true;
  }
  std::string text = std::string(kHeader) + "\n";
  if (!fSQLAdministrator.empty()) text += "sql-administrator " + fSQLAdministrator + "\n";
  for (const auto& [id, entry] : fUsers) {
    text += "user " + std::to_string(id) + " " + entry.verifier.ToText();
    if (!entry.ha1.empty()) text += " " + nexa::Base64Text(entry.realm) + " " + entry.ha1;
    text += "\n";
  }
  if (!nexa::WriteFileWithMode(fPath, text, 0600)) return fail(std::strerror(errno));
  fModified = false;
  return true;
}

bool VPasswordStore::Has(sLONG userID) const {
  std::lock_guard<std::mutex> lock(fLock);
  return fUsers.count(userID) != 0;
}

std::optional<VPasswordVerifier> VPasswordStore::GetVerifier(sLONG userID) const {
  std::lock_guard<std::mutex> lock(fLock);
  const auto it = fUsers.find(userID);
  if (it == fUsers.end()) return std::nullopt;
  return it->second.verifier;
}

void VPasswordStore::SetPassword(sLONG userID, const std::string& userName, const std::string& password,
                                 const std::string& digestRealm) {
  if (password.empty()) return Remove(userID);
  Entry entry;
  entry.verifier = VPasswordVerifier::Make(password);
  if (!digestRealm.empty()) {
    entry.realm = digestRealm;
    entry.ha1 = DigestHA1(userName, digestRealm, password);
  }
  std::lock_guard<std::mutex> lock(fLock);
  fUsers[userID] = std::move(entry);
  fModified = true;
}

void VPasswordStore::SetVerifier(sLONG userID, const VPasswordVerifier& verifier) {
  std::lock_guard<std::mutex> lock(fLock);
  Entry& entry = fUsers[userID];
  entry = Entry();
  entry.verifier = verifier;
  fModified = true;
}

void VPasswordStore::Remove(sLONG userID) {
  std::lock_guard<std::mutex> lock(fLock);
  if (fUsers.erase(userID)) fModified = true;
}

void VPasswordStore::RemovePart1() {
  std::lock_guard<std::mutex> lock(fLock);
  for (auto it = fUsers.begin(); it != fUsers.end();) {
    if (it->first <= 0) {
      it = fUsers.erase(it);
      fModified = true;
    } else {
      ++it;
    }
  }
}

bool VPasswordStore::CheckPassword(sLONG userID, const std::string& password) {
  std::optional<VPasswordVerifier> verifier;
  const std::string remembered = Remembered(userID, password);
  {
    std::lock_guard<std::mutex> lock(fLock);
    const auto it = fUsers.find(userID);
    if (it == fUsers.end()) return false;
    if (!it->second.checked.empty() && nexa::EqualBytesInConstantTime(it->second.checked, remembered)) return true;
    verifier = it->second.verifier;
  }
  // The derivation runs outside the lock: other users' checks do not wait for it.
  if (!verifier->CheckPassword(password)) return false;
  std::lock_guard<std::mutex> lock(fLock);
  const auto it = fUsers.find(userID);
  if (it == fUsers.end() || it->second.verifier.GetStoredKey() != verifier->GetStoredKey()) return false;
  it->second.checked = remembered;
  return true;
}

bool VPasswordStore::GetDigestHA1(sLONG userID, const std::string& realm, std::string& outHA1) const {
  std::lock_guard<std::mutex> lock(fLock);
  const auto it = fUsers.find(userID);
  if (it == fUsers.end() || it->second.ha1.empty() || it->second.realm != realm) return false;
  outHA1 = it->second.ha1;
  return true;
}

void VPasswordStore::DropDigestHashes() {
  std::lock_guard<std::mutex> lock(fLock);
  for (auto& [id, entry] : fUsers) {
    if (entry.ha1.empty()) continue;
    entry.ha1.clear();
    entry.realm.clear();
    fModified = true;
  }
}

bool VPasswordStore::HasDigestHashes() const {
  std::lock_guard<std::mutex> lock(fLock);
  for (const auto& [id, entry] : fUsers)
    if (!entry.ha1.empty()) return true;
  return false;
}

std::string VPasswordStore::GetSQLAdministrator() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fSQLAdministrator;
}

void VPasswordStore::SetSQLAdministrator(const std::string& setting) {
  std::lock_guard<std::mutex> lock(fLock);
  // A line of the file holds it whole: a setting with a blank in it is none of ours.
  fSQLAdministrator = setting.find_first_of(" \t\r\n") == std::string::npos ? setting : std::string();
  fModified = true;
}
