// Verification and repair of the users and groups of parts 0 and 1: the built-in users, the id
// ranges, names used in both parts and group members that do not exist.
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

enum : sLONG {
  kMsgNoPart0 = 1,
  kMsgBuiltInMissing = 2,
  kMsgUserInBothParts = 4,
  kMsgGroupInBothParts = 5,
  kMsgBadMember = 6,
  kMsgBuiltInCreated = 7,
  kMsgUserInBothPartsRemoved = 8,
  kMsgGroupInBothPartsRemoved = 9,
  kMsgBadMemberRemoved = 10,
  kMsgPart1UserRange = 11,
  kMsgPart1GroupRange = 12,
  kMsgPart0UserRange = 13,
  kMsgPart0GroupRange = 14,
};

VString Number(sLONG n) {
  VString text;
  text.AppendLong(n);
  return text;
}

struct Reporter {
  bool repair;
  ISecurityReport* report;
  sLONG result = 0;
  void Problem(sLONG index, const VString& name, const VString& name2 = VString()) {
    result = 1;
    if (report) report->WriteProblem(index, name, name2);
  }
  void Repair(sLONG index, const VString& name, const VString& name2 = VString()) {
    result = 1;
    if (report) report->WriteRepair(index, name, name2);
  }
  // Check mode and repair mode use one message.
  void Either(sLONG index, const VString& name, const VString& name2) {
    if (repair)
      Repair(index, name, name2);
    else
      Problem(index, name, name2);
  }
};

// Items outside their range: the rule's text, or null when the id is in range.
template <class T>
void CheckRange(VItemsIndex<T>& index, Reporter& r, sLONG message, const char* (*broken)(sLONG)) {
  for (const auto& item : index.Items()) {
    const char* rule = broken(item->GetID());
    if (!rule) continue;
    VString name2 = item->GetName();
    name2.AppendCString(rule);
    r.Either(message, Number(item->GetID()), name2);
    if (r.repair) index.Remove(item->GetID());
  }
}

// Names that both parts use, searched from the part that has fewer items.
template <class T>
void CheckSharedNames(VItemsIndex<T>& part0, VItemsIndex<T>& part1, Reporter& r, sLONG checkMessage,
                      sLONG repairMessage, std::set<sLONG>& valid) {
  const bool fromPart1 = part1.GetCount() <= part0.GetCount();
  VItemsIndex<T>& walked = fromPart1 ? part1 : part0;
  VItemsIndex<T>& other = fromPart1 ? part0 : part1;
  for (const auto& item : walked.Items()) {
    const T* twin = other.FindByName(item->GetName());
    if (!twin) {
      valid.insert(item->GetID());
      continue;
    }
    const sLONG in1 = fromPart1 ? item->GetID() : twin->GetID(), in0 = fromPart1 ? twin->GetID() : item->GetID();
    if (r.repair) {
      part1.Remove(in1);
      r.Repair(repairMessage, Number(in1), Number(in0));
    } else {
      r.Problem(checkMessage, Number(in1), Number(in0));
    }
  }
}

}  // namespace

sLONG VSecurityManager::VerifyUsersAndGroups(bool repair, ISecurityReport* report) {
  return VerifyParts(HasPart(0) ? fProviders[0].Get() : nullptr, HasPart(1) ? fProviders[1].Get() : nullptr, repair,
                     report);
}

sLONG VSecurityManager::VerifyParts(VSecurityProvider* part0, VSecurityProvider* part1, bool repair,
                                    ISecurityReport* report) {
  Reporter r{repair, report};
  if (!part0 || part0->GetPart() != 0) {
    r.Problem(kMsgNoPart0, BuiltInUserName(1));
    return -1;
  }
  for (sLONG id : {1, 2}) {
    if (part0->Users().Exists(id)) continue;
    const VString name = BuiltInUserName(id);
    if (repair) {
      auto user = VRefPtr<VUser>::Adopt(new VUser(id, name));
      part0->Users().AddAndAppend(user.Get());
      r.Repair(kMsgBuiltInCreated, name);
    } else {
      r.Problem(kMsgBuiltInMissing, name);
    }
  }
  if (part1) {
    CheckRange(part1->Users(), r, kMsgPart1UserRange,
               +[](sLONG id) -> const char* { return id >= -10 ? ">-11" : id < -kMaxUserID ? "<-15000" : nullptr; });
  }
  CheckRange(part0->Users(), r, kMsgPart0UserRange,
             +[](sLONG id) -> const char* { return id < 1 ? "<1" : id > kMaxUserID ? ">15000" : nullptr; });
  if (part1) {
    CheckRange(part1->Groups(), r, kMsgPart1GroupRange,
               +[](sLONG id) -> const char* { return id >= -kMaxUserID ? ">=-15000" : nullptr; });
  }
  CheckRange(part0->Groups(), r, kMsgPart0GroupRange,
             +[](sLONG id) -> const char* { return id <= kMaxUserID ? "<=15000" : nullptr; });

  std::set<sLONG> valid;
  if (part1) {
    CheckSharedNames(part0->Users(), part1->Users(), r, kMsgUserInBothParts, kMsgUserInBothPartsRemoved, valid);
    CheckSharedNames(part0->Groups(), part1->Groups(), r, kMsgGroupInBothParts, kMsgGroupInBothPartsRemoved, valid);
  }
  for (VSecurityProvider* provider : {part0, part1}) {
    if (!provider) continue;
    for (const auto& group : provider->Groups().Items()) {
      valid.insert(group->GetID());
      std::set<sLONG> members;
      group->GetMemberIDs(members);
      for (sLONG member : members) {
        VSecurityProvider* home = PartOfID(member) == 0 ? part0 : part1;
        bool ok = member != group->GetID() && (valid.count(member) != 0 || (home && home->Exists(member)));
        if (ok) {
          valid.insert(member);
          continue;
        }
        if (repair) {
          group->RemoveMember(member);
          provider->SetModified();
          r.Repair(kMsgBadMemberRemoved, Number(member), Number(group->GetID()));
        } else {
          r.Problem(kMsgBadMember, Number(member), Number(group->GetID()));
        }
      }
    }
  }
  if (r.result == 0) {
    for (VSecurityProvider* provider : {part0, part1}) {
      if (!provider) continue;
      provider->Users().RebuildFreeIDs();
      provider->Groups().RebuildFreeIDs();
    }
  }
  return r.result;
}
