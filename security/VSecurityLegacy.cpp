#include "security/VSecurityLegacy.h"

#include <cstring>
#include <map>

#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "security/VSecurityManager.h"
#include "security/VSecurityProvider.h"

using namespace nexa;

namespace {

constexpr size_t kUserRecord = 112;
constexpr size_t kOldUserRecord = 96;
constexpr size_t kGroupHeader = 38;
constexpr sWORD kMarker = sWORD(0xA0A0);
constexpr sLONG kDeleted = -4444;

// The program's own keys; blocks of the previous format read only with the keys that wrote them.
const uBYTE kBlockKey[] = {8, 0x5A, 0xC3, 0x17, 0x9E, 0x41, 0xD8, 0x2B, 0x66};
const uBYTE kPasswordKey[] = {6, 0x3C, 0xA5, 0x71, 0x0F, 0xE2, 0x94};

sWORD ReadWord(const uBYTE* p) { return sWORD(uint16_t(p[0] | p[1] << 8)); }
sLONG ReadLong(const uBYTE* p) { return sLONG(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
void SwapWord(uBYTE* p) { std::swap(p[0], p[1]); }
void SwapLong(uBYTE* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
// Machine-order reads: the machines this program runs on are little-endian.
sWORD Word(const uBYTE* p) { return ReadWord(p); }

VString PascalText(const uBYTE* p, size_t capacity) {
  const size_t length = std::min<size_t>(p[0], capacity - 1);
  VString out;
  MacStringToVString(p + 1, sLONG(length), out);
  return out;
}

bool NameTaken(VSecurityProvider* provider, bool groups, const VString& name) {
  if (!provider) return false;
  return groups ? provider->Groups().FindByName(name) != nullptr : provider->Users().FindByName(name) != nullptr;
}

void ReadUserRecord(VUser& user, const uBYTE* record) {
  uBYTE password[16];
  std::memcpy(password, record + 36, sizeof password);
  ApplyLegacyKey(kPasswordKey, password, sizeof password);
  user.SetPassword(PascalText(password, sizeof password));
  user.SetStartupMethod(PascalText(record + 52, 32));
  const sWORD date[3] = {Word(record + 102), Word(record + 104), Word(record + 106)};
  if (date[2] > 0) user.SetLastUseDate(date);
  user.SetDefaultOwner(ReadLong(record + 108));
  user.SetUseCount(Word(record + 100));
}

// A 96-byte record in the 112-byte form: the startup method is shorter and the tail moves.
void Widen(const uBYTE* old, uBYTE* wide) {
  std::memset(wide, 0, kUserRecord);
  std::memcpy(wide, old, 52);
  std::memcpy(wide + 52, old + 52, 16);
  wide[52] = std::min<uBYTE>(wide[52], 15);
  std::memcpy(wide + 84, old + 68, 28);
}

}  // namespace

const uBYTE* LegacyBlockKey() { return kBlockKey; }
const uBYTE* LegacyPasswordKey() { return kPasswordKey; }

void ApplyLegacyKey(const uBYTE* key, uBYTE* data, size_t length) {
  if (!key || key[0] == 0) return;
  for (size_t i = 0; i < length; ++i) data[i] ^= key[i % key[0] + 1];
}

bool SwapLegacyBlock(bool toMachine, uBYTE* block, size_t length, bool scrambled) {
  if (length < 6) return true;
  if (scrambled) ApplyLegacyKey(kBlockKey, block, length);
  // The counts are read in the machine's order: after their swap going to it, before going back.
  const auto word = [&](size_t at) {
    if (!toMachine) return ReadWord(block + at);
    uBYTE copy[2] = {block[at + 1], block[at]};
    return ReadWord(copy);
  };
  const bool wide = word(0) == kMarker;
  const size_t headerWords = wide ? 3 : 2;
  const sLONG users = wide ? word(2) : word(0);
  const sLONG groups = wide ? word(4) : word(2);
  for (size_t i = 0; i < headerWords; ++i) SwapWord(block + 2 * i);
  bool ok = true;
  size_t at = headerWords * 2;
  const size_t record = wide ? kUserRecord : kOldUserRecord;
  const size_t tail = wide ? 100 : 84;
  for (sLONG i = 0; i < users; ++i, at += record) {
    if (length - at < record) {
      ok = false;
      break;
    }
    uBYTE* r = block + at;
    SwapLong(r);
    for (size_t w = 0; w < 4; ++w) SwapWord(r + tail + 2 * w);
    SwapLong(r + tail + 8);
  }
  for (sLONG g = 0; ok && g < groups && length - at >= kGroupHeader; ++g) {
    uBYTE* r = block + at;
    if (ReadWord(r) != ReadWord(r + 34)) break;
    const sWORD slots = word(at);
    const size_t size = kGroupHeader + 2 * size_t(std::max<sWORD>(slots, 0));
    if (slots < 0 || length - at < size) {
      ok = false;
      break;
    }
    SwapWord(r);
    SwapWord(r + 34);
    SwapWord(r + 36);
    for (sWORD m = 0; m < slots; ++m) SwapWord(r + kGroupHeader + 2 * size_t(m));
    at += size;
  }
  if (scrambled) ApplyLegacyKey(kBlockKey, block, length);
  return ok;
}

void MakeUniqueName(VSecurityProvider* first, VSecurityProvider* second, bool groups, VString& name, sLONG number) {
  if (name.IsEmpty()) {
    name = "#";
    name.AppendLong(number);
  }
  const VString base = name;
  for (sLONG counter = 1; NameTaken(first, groups, name) || NameTaken(second, groups, name); ++counter) {
    name = base;
    name.AppendCString("#").AppendLong(counter);
  }
}

bool ConvertLegacyGroupID(sLONG& id, sLONG part0Groups) {
  if (id == 0 || id > kMaxUserID || id < -kMaxUserID) return false;
  if (id < 0)
    id -= kMaxUserID;
  else
    id = id <= part0Groups ? id + kMaxUserID : part0Groups - id - kMaxUserID - 1;
  return true;
}

bool ReadLegacyUsersAndGroups(int part, const uBYTE* source, size_t length, VSecurityProvider* part0,
                              VSecurityProvider* part1, bool uniqueInTargetOnly) {
  std::vector<uBYTE> block(source, source + length);
  ApplyLegacyKey(kBlockKey, block.data(), block.size());
  VSecurityProvider* target = part == 0 ? part0 : part1;
  if (!target || length < 6) return true;
  VSecurityProvider* first = uniqueInTargetOnly ? target : part0;
  VSecurityProvider* second = uniqueInTargetOnly ? nullptr : part1;
  const uBYTE* b = block.data();
  const bool wide = Word(b) == kMarker;
  const sLONG users = wide ? Word(b + 2) : Word(b);
  const sLONG groups = wide ? Word(b + 4) : Word(b + 2);
  size_t at = wide ? 6 : 4;
  const size_t record = wide ? kUserRecord : kOldUserRecord;
  const sLONG userStart = part == 0 ? 1 : -11, groupStart = part == 0 ? kMaxUserID + 1 : -kMaxUserID - 1;
  const sLONG step = part == 0 ? 1 : -1;
  for (sLONG i = 0; i < users && length - at >= record; ++i, at += record) {
    uBYTE wideRecord[kUserRecord];
    const uBYTE* r = b + at;
    if (!wide) {
      Widen(r, wideRecord);
      r = wideRecord;
    }
    if (ReadLong(r) == kDeleted) continue;
    VString name = PascalText(r + 4, 32);
    MakeUniqueName(first, second, false, name, i + 1);
    if (NameTaken(part0, false, name) || NameTaken(part1, false, name)) continue;
    auto user = VRefPtr<VUser>::Adopt(new VUser(userStart + step * i, name));
    ReadUserRecord(*user, r);
    target->Users().AddAndAppend(user.Get());
  }
  // The older layout's groups are not read.
  for (sLONG g = 0; wide && g < groups && length - at >= kGroupHeader; ++g) {
    const uBYTE* r = b + at;
    const sWORD slots = Word(r);
    const size_t size = kGroupHeader + 2 * size_t(std::max<sWORD>(slots, 0));
    if (slots < 0 || length - at < size) break;
    VString name = PascalText(r + 2, 32);
    MakeUniqueName(first, second, true, name, g + 1);
    if (!NameTaken(part0, true, name) && !NameTaken(part1, true, name)) {
      auto group = VRefPtr<VGroup>::Adopt(new VGroup(groupStart + step * g, name));
      group->SetOwner(Word(r + 36));
      const sWORD members = std::min<sWORD>(Word(r + 34), slots);
      for (sWORD m = 0; m < members; ++m) group->AddMember(Word(r + kGroupHeader + 2 * size_t(m)));
      target->Groups().AddAndAppend(group.Get());
    }
    at += size;
  }
  return true;
}

// --- a structure of the previous format converted ---------------------------------------------

namespace {

constexpr OsType kGranterResource = MakeOsType('g', 'r', 'a', 'c');
constexpr size_t kPreparedLimit = 32767;
// The group numbers of the parameter resource: the design access group first.
constexpr size_t kParameterGroups[] = {48, 52, 56};

// The 'grac' values met during one conversion, by resource id.
std::map<sLONG, sLONG>& KeptGranters() {
  static std::map<sLONG, sLONG> granters;
  return granters;
}

}  // namespace

bool ConvertLegacyResource(CPseudoResContainer* storage, OsType type, sLONG id, const uBYTE* data, size_t length,
                           bool prepared) {
  if (!storage || !data || length == 0) return false;
  if (type == kResType_SecurityPart && (id == 0 || id == 1)) {
    std::vector<uBYTE> block(data, data + length);
    // Reading unscrambles: a block that comes unscrambled is scrambled once first.
    if (prepared && length > kPreparedLimit) ApplyLegacyKey(kBlockKey, block.data(), block.size());
    auto manager = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage));
    manager->CreateEmptyPart(0);
    manager->CreateEmptyPart(1);
    if (!ReadLegacyUsersAndGroups(int(id), block.data(), block.size(), manager->GetProvider(0), manager->GetProvider(1)))
      return false;
    return manager->SavePart(int(id), true);
  }
  if (type == kGranterResource && length >= 4) {
    KeptGranters()[id] = ReadLong(data);
    return true;
  }
  return false;
}

bool ConvertLegacyAccessGranters(CPseudoResContainer* storage) {
  if (!storage) return false;
  auto manager = VRefPtr<VSecurityManager>::Adopt(new VSecurityManager(storage));
  if (manager->LoadAll() != 0) return false;
  const sLONG part0Groups = manager->GetGroupCount(0);
  bool changed = false;
  for (const auto& [id, number] : KeptGranters()) {
    const VString name(id == 3000 ? "WEB" : id == 3001 ? "SOAP" : "");
    sLONG group = number;
    changed |= ConvertLegacyGroupID(group, part0Groups);
    manager->SetAccessGranterGroup(id, group, id == 3000 || id == 3001 ? &name : nullptr);
    changed |= storage->RemoveResource(kGranterResource, id) == 0;
  }
  KeptGranters().clear();
  std::vector<uBYTE> parameters;
  if (storage->GetResource(kResType_Parameters, 0, parameters) == 0 && !parameters.empty()) {
    bool converted = false;
    for (size_t offset : kParameterGroups) {
      if (parameters.size() < offset + 4) continue;
      sLONG group = ReadLong(parameters.data() + offset);
      if (!ConvertLegacyGroupID(group, part0Groups)) continue;
      for (int i = 0; i < 4; ++i) parameters[offset + size_t(i)] = uBYTE(uint32_t(group) >> (8 * i));
      converted = true;
    }
    if (converted || changed) storage->WriteResource(kResType_Parameters, 0, parameters.data(), parameters.size());
  }
  manager->SaveModifiedParts();
  return true;
}

sLONG ConvertLegacyMethodGroupID(VSecurityManager& security, sLONG id) {
  if (id == 0 || id > kMaxUserID || id < -kMaxUserID) return 0;
  const sLONG moved = id > 0 ? id + kMaxUserID : id - kMaxUserID;
  return security.ItemExists(moved) ? moved : 0;
}
