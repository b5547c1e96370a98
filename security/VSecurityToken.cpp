#include "security/VSecurityToken.h"

#include "security/VSecurityManager.h"

using namespace nexa;

VSecurityToken::VSecurityToken(sLONG userID, VSecurityManager* manager) : fUserID(userID), fManager(manager) {
  BuildAccessInfo();
}

void VSecurityToken::BuildAccessInfo() {
  fStale = false;
  fFullAccess = fUserID == 0 || fUserID == 1 || (fManager && fManager->GetUserCount(0) == 0);
}

bool VSecurityToken::CheckPassword(bool skipCheck, const VString& password, bool alreadyHashed) const {
  if (!fManager) return false;
  return fManager->GetProviderForID(fUserID)->CheckPassword(skipCheck, fUserID, password, alreadyHashed);
}

bool VSecurityToken::SetPassword(const VString& password) {
  if (fManager && fManager->SetUserPassword(fUserID, password, VString())) fManager->SaveModifiedParts();
  return true;
}

bool VSecurityToken::HasAccess(sLONG groupID) {
  if (fManager) {
    fManager->ReloadChangedParts();
    if (fStale) BuildAccessInfo();
  }
  if (fFullAccess || groupID == 0) return true;
  return fManager && fManager->IsUserInGroup(groupID, fUserID);
}

bool VSecurityToken::GetUserName(VString& out) const {
  out.Clear();
  return fManager && fManager->GetUserName(fUserID, out);
}
