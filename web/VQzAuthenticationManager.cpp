#include "web/VQzAuthenticationManager.h"

#include <strings.h>

#include <algorithm>
#include <string_view>

#include "database/VQzDatabase.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServerProject.h"
#include "platform/fundus/VGuessThrottle.h"
#include "security/VSecurityManager.h"
#include "web/DigestAuthentication.h"
#include "web/VQzURLHTTPRequestHandler.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"

using nexa::sLONG;
using nexa::VError;

VQzAuthenticationManager::VQzAuthenticationManager() = default;

// The program's own URLs: "/qz" then webtest, blank, stats, htmlstats or cacheclear exactly, or
// sync/ or sqlauth/ and anything; case does not count. Checked twice on every request, so by hand,
// the lengths first. The whole path counts, as where the URL handler tells these pages apart: one
// holding a NUL is neither protected nor answered as such a page.
bool VQzAuthenticationManager::IsProtected(const std::string& url) const {
  if (url.size() < 3 || ::strncasecmp(url.data(), "/qz", 3) != 0) return false;
  const std::string_view rest = std::string_view(url).substr(3);
  static constexpr std::string_view kExact[] = {"webtest", "blank", "stats", "htmlstats", "cacheclear"};
  static constexpr std::string_view kPrefixes[] = {"sync/", "sqlauth/"};
  for (std::string_view exact : kExact)
    if (rest.size() == exact.size() && ::strncasecmp(rest.data(), exact.data(), exact.size()) == 0) return true;
  for (std::string_view prefix : kPrefixes)
    if (rest.size() >= prefix.size() && ::strncasecmp(rest.data(), prefix.data(), prefix.size()) == 0) return true;
  return false;
}

// Only onWebAuthentication runs the language, and a password is only looked up when one came;
// anything else is answered from the settings at once.
bool VQzAuthenticationManager::MayBlock(nexa::VHTTPResponse* response) {
  if (!response || !IsProtected(response->GetRequest()->GetURLPath())) return false;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database || database->HasDatabaseMethod(kWebMethod_OnWebAuthentication)) return true;
  if (response->GetRequest()->GetAuthenticationKind() == nexa::kHTTPAuth_None) return false;  // no name came
  std::string user, password;
  sLONG kind = 0;
  response->GetRequest()->GetAuthenticationInfo(user, password, kind);
  return !user.empty();
}

std::string GetWebRealm() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return "Qz";
  nexa::VString name;
  database->GetName(name, true);
  return name.ToUTF8();
}

sLONG GetWebProcessUserID() {
  sLONG id = VWebServer::Get().GetSettings().GetGenericWebUser();
  // The Designer holds every right: web requests never run as it.
  return id == 1 ? 0 : id;
}

namespace {

VWebCredentials CheckCredentials(const nexa::VHTTPResponse* response, bool hasMethod, bool takeNonceCount);

}  // namespace

VWebCredentials CheckWebCredentials(const nexa::VHTTPResponse* response, bool hasMethod, bool takeNonceCount) {
  // Without web passwords no credentials are read (the common road of every page).
  if (VWebServer::Get().GetSettings().GetWebPasswordKind() == 0) return CheckCredentials(response, hasMethod, takeNonceCount);
  const nexa::VHTTPRequest& request = *response->GetRequest();
  std::string user, password;
  sLONG kind = 0;
  request.GetAuthenticationInfo(user, password, kind);
  if (user.empty()) return CheckCredentials(response, hasMethod, takeNonceCount);
  // A second check within one request was admitted with the first.
  if (!takeNonceCount) return CheckCredentials(response, hasMethod, takeNonceCount);
  const std::string address = request.GetPeerAddress();
  if (!nexa::VGuessThrottle::Shared().Admit(address, user)) {
    VWebCredentials refused;
    refused.userName = user;
    refused.result = nexa::MakeHTTPError(401);
    return refused;
  }
  VWebCredentials out = CheckCredentials(response, hasMethod, takeNonceCount);
  // Counted as a failed try until accepted: by the password here, else by onWebAuthentication.
  if (out.result == 0 && !out.runMethod) nexa::VGuessThrottle::Shared().Passed(address, user);
  return out;
}

void WebAuthenticationMethodAccepted(const nexa::VHTTPResponse* response, const std::string& userName) {
  if (!userName.empty()) nexa::VGuessThrottle::Shared().Passed(response->GetRequest()->GetPeerAddress(), userName);
}

namespace {

VWebCredentials CheckCredentials(const nexa::VHTTPResponse* response, bool hasMethod, bool takeNonceCount) {
  VWebCredentials out;
  const VWebSettings& settings = VWebServer::Get().GetSettings();
  out.runMethod = hasMethod;
  if (settings.GetWebPasswordKind() == 0) {
    out.userID = GetWebProcessUserID();
    return out;
  }
  const nexa::VHTTPRequest& request = *response->GetRequest();
  std::string user, password;
  sLONG kind = 0;
  request.GetAuthenticationInfo(user, password, kind);
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  bool withPasswords = settings.GetWithPlatformPasswords();
  // A known user's password is always checked when the database's passwords are used, even while
  // the Designer has none: a login is never taken unchecked.
  bool check = withPasswords && security;
  out.userName = user;
  if (user.empty() && !hasMethod) {
    out.result = (!withPasswords || check) ? nexa::MakeHTTPError(401) : 0;
    out.userID = GetWebProcessUserID();
    out.runMethod = false;
    return out;
  }
  sLONG found = 0;
  if (kind == nexa::kHTTPAuth_Digest) {
    // Digest credentials carry no password: they are checked here against the user's stored hash,
    // whether or not onWebAuthentication exists.
    std::string ha1;
    if (security && security->GetUserDigestHA1(nexa::VString(user.c_str()), nexa::VString(GetWebRealm().c_str()), ha1)) {
      if (!CheckDigestRequest(request, VWebServer::Get().GetProject(), ha1, takeNonceCount)) {
        out.result = nexa::MakeHTTPError(401);
        out.runMethod = false;
        return out;
      }
      found = security->FindUserID(1, nexa::VString(user.c_str()));
    } else if (security && security->UserNameExists(nexa::VString(user.c_str()))) {
      out.result = nexa::MakeHTTPError(401);  // a user without a Digest hash for this realm
      out.runMethod = false;
      return out;
    }
  } else if (check) {
    sLONG status = 0;
    found = security->FindUserByNameAndPassword(nexa::VString(user.c_str()), nexa::VString(password.c_str()), &status);
    if (!found && status == 2) {
      out.result = nexa::MakeHTTPError(401);
      out.runMethod = false;
      return out;
    }
  }
  if (!found && !hasMethod) {
    out.result = nexa::MakeHTTPError(401);
    out.runMethod = false;
    return out;
  }
  out.userID = found ? found : GetWebProcessUserID();
  // A method checking its own users compares digests: the password itself never reaches it.
  if (!found && !password.empty())
    out.passwordForMethod = VSecurityManager::ComputePasswordDigest(nexa::VString(password.c_str())).ToUTF8();
  return out;
}

}  // namespace

VError VQzAuthenticationManager::ValidateAuthentication(nexa::VHTTPResponse* response) {
  if (!response || !IsProtected(response->GetRequest()->GetURLPath())) return 0;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database) return nexa::MakeHTTPError(1002);
  bool hasMethod = database->HasDatabaseMethod(kWebMethod_OnWebAuthentication);
  // Without web passwords nor a method there is nothing to check (the blank page's usual road).
  if (!hasMethod && VWebServer::Get().GetSettings().GetWebPasswordKind() == 0) return 0;
  VWebCredentials credentials = CheckWebCredentials(response, hasMethod);
  if (credentials.result || !credentials.runMethod) return credentials.result;
  return VQzURLHTTPRequestHandler::CallDBMethodForRequest(response);
}

VError VQzAuthenticationManager::AddAuthenticationChallenge(nexa::VHTTPResponse* response) {
  if (!response || response->GetHeaders().IsHeaderSet(nexa::kHTTPHeader_WWWAuthenticate)) return 0;
  nexa::VHTTPServerProject* project = VWebServer::Get().GetProject();
  if (!project) return 0;
  sLONG passwordKind = VWebServer::Get().GetSettings().GetWebPasswordKind();
  sLONG kind = passwordKind == 1 ? nexa::kHTTPAuth_Basic : passwordKind == 3 ? nexa::kHTTPAuth_BasicOrDigest : nexa::kHTTPAuth_Digest;
  for (const std::string& value : project->BuildAuthenticationChallenges(kind, GetWebRealm()))
    response->GetHeaders().SetHeaderValue("WWW-Authenticate", value, false);
  return 0;
}
