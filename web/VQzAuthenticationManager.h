#pragma once
// The program's authentication manager for the HTTP engine. It guards the platform's own pages;
// the application's pages and actions are authorised in the web processes by the same credential
// check (CheckWebCredentials) followed by onWebAuthentication.
#include <string>
#include <vector>

#include "platform/components/IHTTPHandlers.h"
#include "platform/fundus/VRefCountedImpl.h"

class VQzAuthenticationManager : public nexa::VRefCountedImpl<nexa::IAuthenticationManager> {
 public:
  VQzAuthenticationManager();

  nexa::VError ValidateAuthentication(nexa::VHTTPResponse* response) override;
  nexa::VError AddAuthenticationChallenge(nexa::VHTTPResponse* response) override;
  bool MayBlock(nexa::VHTTPResponse* response) override;
  bool IsProtected(const std::string& url) const;
};

// The outcome of checking a request's credentials against the web settings and the users.
struct VWebCredentials {
  nexa::VError result = 0;       // 0 accepted so far, 'HTTP' 401 refused
  nexa::sLONG userID = 0;        // the user found, else the web user (never the Designer)
  std::string userName;          // for onWebAuthentication ($5)
  std::string passwordForMethod; // $6: the password's digest, never the password itself
  bool runMethod = false;        // onWebAuthentication is to run
};
// takeNonceCount false: a second check within one request (its Digest nonce count was taken by
// the first), which must not refuse it as a replay.
VWebCredentials CheckWebCredentials(const nexa::VHTTPResponse* response, bool hasAuthenticationMethod,
                                    bool takeNonceCount = true);
// Credentials that onWebAuthentication accepted: their address and user are no longer counted as
// guessing (CheckWebCredentials counts each check as a failed try until it is accepted).
void WebAuthenticationMethodAccepted(const nexa::VHTTPResponse* response, const std::string& userName);
// The user web processes run as: the generic web user setting, unless it names the Designer.
nexa::sLONG GetWebProcessUserID();
// The Digest realm: the database's name.
std::string GetWebRealm();
