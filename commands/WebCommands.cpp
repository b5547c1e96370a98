// The web server commands.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "app/base/taskuser.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/ProcessWebClients.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementText.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServer.h"
#include "platform/components/VHTTPVirtualHost.h"
#include "runtime/DateRecord.h"
#include "web/DigestAuthentication.h"
#include "web/SOAPServer.h"
#include "web/VSOAPClient.h"
#include "web/VQzAuthenticationManager.h"
#include "web/VQzTagsParser.h"
#include "web/VQzWebSessionManager.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

nexa::VHTTPResponse* CurrentResponse() { return GetCurrentWebResponse(); }

VString Text(const std::string& utf8) { return VString(utf8.c_str()); }

// The bytes of a text or BLOB parameter (texts in UTF-8, the web character set).
bool ReadBytesParameter(const CommandCall& call, sLONG n, std::string& out) {
  ValueCell cell {};
  if (!CopyParameterValue(call, n, &cell)) return false;
  out.clear();
  bool ok = true;
  if (cell.type == VT_BLOB) {
    if (cell.u.blob.block && cell.u.blob.size) out.assign(*cell.u.blob.block, cell.u.blob.size);
  } else if (IsTextValueType(cell.type)) {
    VString text;
    TextCellToString(&cell, text);
    out = text.ToUTF8();
  } else {
    ok = false;
  }
  ClearValueCell(&cell);
  return ok;
}

// The texts of an array parameter; false (error raised) when it is not a text array.
bool ReadTextArrayParameter(const CommandCall& call, sLONG n, std::vector<std::string>& out) {
  std::vector<VString> texts;
  if (!GetTextArrayParameter(call, n, texts)) {
    RaiseCallError(kCmdErrNotAnArray, call);
    return false;
  }
  for (const VString& text : texts) out.push_back(text.ToUTF8());
  return true;
}

bool ParameterIsArray(const CommandCall& call, sLONG n) { return IsArrayValueType(GetParameterType(call, n)); }

// Sends bytes as the answer's body with a media type ("." + extension allowed).
void SendData(nexa::VHTTPResponse* response, std::string bytes, std::string type, std::string charset) {
  if (!type.empty() && type[0] == '.') type = nexa::VHTTPVirtualHost::GetMediaTypeForFileName("x" + type);
  size_t semicolon = type.find(';');
  if (semicolon != std::string::npos) {
    size_t cs = type.find("charset=", semicolon);
    if (charset.empty() && cs != std::string::npos) charset = type.substr(cs + 8);
    type = type.substr(0, semicolon);
  }
  if (type.empty()) type = "text/html";
  bool textual = nexa::VHTTPVirtualHost::IsTextualMediaType(type);
  if (charset.empty() && textual) charset = "UTF-8";
  // The text a method sends is final: it may hold what a request brought, so it is never read
  // for tags here (a method runs "Process web tags" on its own templates).
  const int64_t length = int64_t(bytes.size());
  response->SetBody(std::move(bytes));
  response->SetContentLengthHeader(length);
  response->SetContentTypeHeader(type, textual ? charset : std::string());
  if (response->GetResponseStatusCode() == 0) response->SetResponseStatusCode(200);
}

// Percent-encoding of the bytes a redirect's URL may not carry as they are.
std::string EncodeRedirectURL(const std::string& url) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    if (c == ' ' || c == '"' || c == '%' || c == '&' || c == '<' || c == '=' || c == '>' || c >= 127 || c < 32) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace

// Start web server.
void Command_617(CommandCall& call, sLONG) {
  SetOKVariable(call, StartWebServer());
}

// Stop web server.
void Command_618(CommandCall&, sLONG) { StopWebServer(false); }

// Send web file.
void Command_619(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  nexa::VHTTPVirtualHost* host = response ? response->GetVirtualHost() : nullptr;
  SetOKVariable(call, response && host);
  if (!response || !host) return;
  VString pathText;
  GetTextParameter(call, 1, pathText);
  std::string path = pathText.ToUTF8();
  fs::path file;
  if (!path.empty() && path[0] == '/' && fs::exists(path)) {
    file = path;  // a full path names the file itself
  } else {
    if (path.empty() || path[0] != '/') path = "/" + path;
    if (host->TranslateURLToFilePath(path, file) != 0) {
      response->ReplyWithStatusCode(404);
      return;
    }
  }
  if (host->SendFile(file, response) != 0) {
    response->ReplyWithStatusCode(404);
    return;
  }
  if (nexa::VHTTPVirtualHost::IsPageWithTags(file.filename().string())) {
    taskuser* record = GetCurrentTaskUser();
    ProcessSemiDynamicPage(record ? record->GetLanguageContext() : nullptr, response, file.string(), true);
  }
  response->SetResponseStatusCode(200);
}

// Commands of other platforms.
void Command_620(CommandCall& call, sLONG) { RaiseCallError(kCmdErrNoSuchCommand, call); }
void Command_622(CommandCall& call, sLONG) { RaiseCallError(kCmdErrNoSuchCommand, call); }
void Command_813(CommandCall& call, sLONG) { RaiseCallError(kCmdErrNoSuchCommand, call); }
void Command_657(CommandCall& call, sLONG) {
  RaiseCallError(kCmdErrNoSuchCommand, call);
  SetBooleanResult(call, false);
}

// Set HTML root.
void Command_634(CommandCall& call, sLONG) {
  VString folder;
  GetTextParameter(call, 1, folder);
  std::string root = folder.ToUTF8();
  if (!root.empty() && root[0] != '/') root = VWebSettings::ResolveWebFolderPath(root, VWebServer::GetStructureFolder());
  VWebServer::Get().ApplyHTMLRoot(root);
}

// Set home page.
void Command_639(CommandCall& call, sLONG) {
  VString page;
  GetTextParameter(call, 1, page);
  VWebServer::Get().ApplyHomePage(page.ToUTF8());
}

// Send web BLOB.
void Command_654(CommandCall& call, sLONG) {
  SetOKVariable(call, false);
  nexa::VHTTPResponse* response = CurrentResponse();
  if (!response) return;
  std::string bytes;
  ReadBytesParameter(call, 1, bytes);
  VString type;
  if (call.parameterCount >= 2) GetTextParameter(call, 2, type);
  SendData(response, std::move(bytes), type.ToUTF8(), std::string());
}

// Web cache statistics.
void Command_658(CommandCall& call, sLONG) {
  nexa::VHTTPServer* engine = nexa::VHTTPServer::Get();
  SetLongParameter(call, 3, engine->GetCacheEntryCount());
  // Entries are not listed by name: the cache keeps file paths, which stay private.
  SetTextArrayParameter(call, 1, {});
  auto* none = new nexa::VJSONArray();
  SetArrayParameterFromJSON(call, 2, VT_ARRAY_LONGINT, none);
  none->Release();
}

// Send web redirect.
void Command_659(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  VString urlText;
  GetTextParameter(call, 1, urlText);
  std::string url = urlText.ToUTF8();
  if (!response || url.empty()) return;
  if (!IsStarParameter(call, 2)) url = EncodeRedirectURL(url);
  response->SetResponseStatusCode(302);
  response->GetHeaders().SetHeaderValue("Location", url);
  response->ClearBody();
}

// Set web headers.
void Command_660(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  if (call.parameterCount >= 2 || ParameterIsArray(call, 1)) {
    std::vector<std::string> names, values;
    if (!ReadTextArrayParameter(call, 1, names) || !ReadTextArrayParameter(call, 2, values)) return;
    if (names.size() != values.size()) {
      RaiseCallError(74, call);
      return;
    }
    if (!response) return;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty() || values[i].empty()) continue;
      bool cookie = nexa::VHTTPHeader::EqualNames(names[i], "Set-Cookie");
      if (nexa::VHTTPHeader::EqualNames(names[i], "X-STATUS")) {
        response->SetResponseStatusCode(std::atoi(values[i].c_str()));
        continue;
      }
      response->GetHeaders().SetHeaderValue(names[i], values[i], !cookie);
    }
    return;
  }
  VString text;
  GetTextParameter(call, 1, text);
  if (response) response->GetHeaders().FromText(text.ToUTF8());
}

// Send web text.
void Command_677(CommandCall& call, sLONG) {
  SetOKVariable(call, false);
  nexa::VHTTPResponse* response = CurrentResponse();
  if (!response) return;
  VString text, type;
  GetTextParameter(call, 1, text);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, type);
  SendData(response, text.ToUTF8(), type.IsEmpty() ? std::string("text/html") : type.ToUTF8(), "UTF-8");
}

// Web form variables: the names and values of the request's form.
void Command_683(CommandCall& call, sLONG) {
  std::vector<VString> names, values;
  if (nexa::VHTTPResponse* response = CurrentResponse())
    for (const nexa::VMIMEPart& part : response->GetRequest()->GetFormData()) {
      names.push_back(Text(part.name));
      values.push_back(part.IsText() ? Text(part.data) : VString());
    }
  if (SetTextArrayParameter(call, 1, names)) SetTextArrayParameter(call, 2, values);
}

// Web request headers.
void Command_697(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  if (call.parameterCount >= 2) {
    std::vector<VString> names, values;
    if (response) {
      const nexa::VHTTPRequest* request = response->GetRequest();
      names = {VString("X-METHOD"), VString("X-URL"), VString("X-VERSION")};
      values = {Text(request->GetMethodName()), Text(request->GetURL()), Text(request->GetHTTPVersion())};
      for (const nexa::VHTTPHeader::Field& f : request->GetHeaders().GetFields()) {
        names.push_back(Text(f.first));
        std::string value = f.second;
        if (nexa::VHTTPHeader::EqualNames(f.first, "Authorization")) value = value.substr(0, value.find(' '));
        values.push_back(Text(value));
      }
    }
    if (SetTextArrayParameter(call, 1, names)) SetTextArrayParameter(call, 2, values);
    return;
  }
  if (!response) return;
  SetTextParameter(call, 1, Text(RequestHeaderTextForLanguage(response)));
}

// Web request is secure.
void Command_698(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  SetBooleanResult(call, response && response->GetRequest()->IsSecure());
}

// Web request body.
void Command_814(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  if (!response) return;
  const std::string& body = response->GetRequest()->GetBody();
  if (GetParameterType(call, 1) == VT_BLOB)
    SetBlobParameter(call, 1, body);
  else
    SetTextParameter(call, 1, Text(body));
}

// Send raw web data: an optional status line and header block, then the body.
void Command_815(CommandCall& call, sLONG) {
  SetOKVariable(call, false);
  nexa::VHTTPResponse* response = CurrentResponse();
  std::string data;
  if (!response || !ReadBytesParameter(call, 1, data)) return;
  size_t at = 0;
  if (response->GetWrittenCount() == 0) {
    if (data.size() > 8 && ::strncasecmp(data.c_str(), "HTTP/", 5) == 0) {
      std::string version = data.substr(5, 3);
      bool known = version == "1.1" || version == "1.0";
      if (known) response->SetHTTPVersion("HTTP/" + version);
      size_t p = 8;
      while (p < data.size() && data[p] == ' ') ++p;
      if (known && p + 3 <= data.size() && std::isdigit(static_cast<unsigned char>(data[p])) &&
          std::isdigit(static_cast<unsigned char>(data[p + 1])) && std::isdigit(static_cast<unsigned char>(data[p + 2])))
        response->SetResponseStatusCode(std::atoi(data.substr(p, 3).c_str()));
      size_t eol = data.find("\r\n", p);
      at = eol == std::string::npos ? data.size() : eol + 2;
    }
    size_t blank = data.find("\r\n\r\n", at);
    if (blank != std::string::npos) {
      nexa::VHTTPHeader parsed;
      if (parsed.FromText(data.substr(at, blank - at))) {
        for (const auto& f : parsed.GetFields())
          response->GetHeaders().SetHeaderValue(f.first, f.second, !nexa::VHTTPHeader::EqualNames(f.first, "Set-Cookie"));
        at = blank + 4;
      }
    }
  }
  response->AppendBody(data.substr(at));
  if (response->GetResponseStatusCode() == 0) response->SetResponseStatusCode(200);
  SetOKVariable(call, true);
}

// Process web tags.
void Command_816(CommandCall& call, sLONG) {
  std::string input;
  ReadBytesParameter(call, 1, input);
  if (input.empty()) {
    SetOKVariable(call, false);
    return;
  }
  taskuser* record = GetCurrentTaskUser();
  VQzTagsParser parser(record ? record->GetLanguageContext() : nullptr, fs::path(), false, CurrentResponse() != nullptr);
  parser.SetUseCommentTags(VWebServer::Get().GetSettings().GetUseQZVARComments());
  std::string out;
  if (parser.Parse(input, out) != 0) {
    SetOKVariable(call, false);
    return;
  }
  if (GetParameterType(call, 2) == VT_BLOB)
    SetBlobParameter(call, 2, out);
  else
    SetTextParameter(call, 2, Text(out));
  SetOKVariable(call, true);
}

// Validate digest: the request's Digest credentials against a user name and password.
void Command_946(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  VString user, password;
  GetTextParameter(call, 1, user);
  GetTextParameter(call, 2, password);
  bool valid = false;
  if (response) {
    const nexa::VHTTPRequest& request = *response->GetRequest();
    std::string realm = request.GetAuthenticationField("realm");
    if (request.GetAuthenticationField("username") == user.ToUTF8()) {
      std::string ha1 = DigestHA1("MD5", user.ToUTF8(), realm, password.ToUTF8(), std::string(), std::string());
      // The nonce count is taken by the server's own check of its users' credentials, which ran
      // before this request reached the method.
      valid = CheckDigestRequest(request, VWebServer::Get().GetProject(), ha1, false);
    }
  }
  SetBooleanResult(call, valid);
}

// Web process name.
void Command_1162(CommandCall& call, sLONG) {
  taskuser* record = GetCurrentTaskUser();
  SetTextResult(call, record && record->GetKind() == kWebProcessKindBusy ? record->GetName() : VString());
}

// Web session time.
void Command_1207(CommandCall& call, sLONG) {
  VString id;
  GetTextParameter(call, 1, id);
  nexa::VRefPtr<VQzWebSession> session =
      nexa::VRefPtr<VQzWebSession>::Adopt(VQzWebSessionManager::Get().RetainSessionProcess(id.ToUTF8()));
  DateRecord date {};
  sLONG seconds = 0;
  if (session) {
    std::time_t when = std::time_t(session->GetCreationTime());
    std::tm tm {};
    ::localtime_r(&when, &tm);
    date.year = nexa::sWORD(tm.tm_year + 1900);
    date.month = nexa::sWORD(tm.tm_mon + 1);
    date.day = nexa::sWORD(tm.tm_mday);
    seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  }
  SetDateParameter(call, 2, date);
  SetLongParameter(call, 3, seconds);
}

// Close web session.
void Command_1208(CommandCall& call, sLONG) {
  VString id;
  GetTextParameter(call, 1, id);
  VQzWebSessionManager::Get().CloseSession(id.ToUTF8(), CurrentResponse());
}

// Get web option (selector 0) and set web option (selector 1).
void Command_1209(CommandCall& call, sLONG selector) {
  VWebSettings& s = VWebServer::Get().GetSettings();
  sLONG option = GetLongParameter(call, 1);
  bool textValue = IsTextValueType(GetParameterType(call, 2));
  if (selector == 0) {
    sLONG value = 0;
    std::string text;
    bool isText = false;
    switch (option) {
      case 15: value = s.GetPort(); break;
      case 16: text = s.GetIPAddress(); isText = textValue; break;
      case 17: text = "UTF-8"; value = 106; isText = textValue; break;
      case 18: value = s.GetMaxConcurrentProcesses(); break;
      case 27: value = s.GetMaxRequestSize(); break;
      case 29: value = s.GetLogFormat(); break;
      case 39: value = s.GetHTTPSPort(); break;
      case 50: value = s.GetCompressionLevel(); break;
      case 51: value = s.GetCompressionThreshold(); break;
      case 70: value = s.GetAutomaticSessionManagement() ? 1 : 0; break;
      case 71: value = s.GetMaxSessions(); break;
      case 72: value = s.GetSessionTimeout() / 60; break;
      case 73: text = s.GetSessionCookieName(); isText = true; break;
      case 78: value = s.GetInactiveProcessTimeout() / 60; break;
      case 81: text = s.GetSessionCookieDomain(); isText = true; break;
      case 82: text = s.GetSessionCookiePath(); isText = true; break;
      default: isText = textValue; break;
    }
    if (isText || textValue)
      SetTextParameter(call, 2, Text(isText ? text : std::to_string(value)));
    else
      SetLongParameter(call, 2, value);
    return;
  }
  VString text;
  sLONG value = 0;
  if (textValue) GetTextParameter(call, 2, text);
  else value = GetLongParameter(call, 2);
  switch (option) {
    case 15: if (value >= 0 && value <= 65535) s.SetPort(value); break;
    case 16:
      if (textValue) s.SetIPAddress(text.ToUTF8());
      else s.SetIPAddressFromBytes(int(nexa::uLONG(value) >> 24), int(nexa::uLONG(value) >> 16), int(nexa::uLONG(value) >> 8), int(value));
      break;
    case 18: s.SetMaxConcurrentProcesses(value); break;
    case 27:
      s.SetMaxRequestSize(value, true);
      VWebServer::Get().ApplyMaxRequestSize();
      break;
    case 29: s.SetLogFormat(value); break;
    case 39: if (value >= 0) s.SetHTTPSPort(value); break;
    case 50: s.SetCompressionLevel(value); break;
    case 51: s.SetCompressionThreshold(value); break;
    case 70: s.SetAutomaticSessionManagement(value == 1); break;
    case 71: s.SetMaxSessions(value); break;
    case 72: s.SetSessionTimeout(value <= 0 ? 28800 : value * 60); break;
    case 73: s.SetSessionCookieName(text.ToUTF8()); break;
    case 78: s.SetInactiveProcessTimeout(value < 0 ? 28800 : value * 60); break;
    case 81: s.SetSessionCookieDomain(text.ToUTF8()); break;
    case 82: s.SetSessionCookiePath(text.ToUTF8()); break;
    default: break;
  }
}

// Web body part count.
void Command_1211(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  SetLongResult(call, response ? sLONG(response->GetRequest()->GetFormData().size()) : 0);
}

// Get web body part.
void Command_1212(CommandCall& call, sLONG) {
  nexa::VHTTPResponse* response = CurrentResponse();
  if (!response) return;
  sLONG index = GetLongParameter(call, 1);
  const std::vector<nexa::VMIMEPart>& parts = response->GetRequest()->GetFormData();
  if (index < 1 || index > sLONG(parts.size())) return;
  const nexa::VMIMEPart& part = parts[size_t(index - 1)];
  if (GetParameterType(call, 2) == VT_BLOB) {
    SetBlobParameter(call, 2, part.data);
  } else if (!part.IsText()) {
    RaiseCallError(kCmdErrWrongKind, call);
    return;
  } else {
    SetTextParameter(call, 2, Text(part.data));
  }
  SetTextParameter(call, 3, Text(part.name));
  if (call.parameterCount >= 5) {
    SetTextParameter(call, 4, Text(part.mediaType));
    SetTextParameter(call, 5, Text(part.fileName));
  }
}

// Set web service fault: a code (1 client, another number server, or a text of its own) and a
// text, returned by the SOAP answer in place of the method's results.
void Command_781(CommandCall& call, sLONG) {
  SOAP_Handlers* soap = GetCurrentSOAPCall();
  if (!soap) return;
  ValueCell code {};
  if (!CopyParameterValue(call, 1, &code)) return;
  VString text;
  GetTextParameter(call, 2, text);
  if (IsTextValueType(code.type)) {
    VString custom;
    TextCellToString(&code, custom);
    if (!custom.IsEmpty() && !text.IsEmpty()) {
      soap->fFaultCode = custom;
      soap->fFaultString = text;
    }
  } else if (!text.IsEmpty()) {
    soap->fFaultCode = SOAPFaultCode(ValueCellToLongOrZero(&code) == 1 ? kSOAPFault_Client : kSOAPFault_Server, soap->fVersion);
    soap->fFaultString = text;
  }
  ClearValueCell(&code);
}

// Web service declaration: read from the method's code by the web services, nothing at run time.
void Command_782(CommandCall&, sLONG) {}

// Is web service request.
void Command_783(CommandCall& call, sLONG) { SetBooleanResult(call, GetCurrentSOAPCall() != nullptr); }

// Web service request info: 1 the method called, 2 empty, 3 the SOAPAction header.
void Command_784(CommandCall& call, sLONG) {
  SOAP_Handlers* soap = GetCurrentSOAPCall();
  nexa::VHTTPResponse* response = CurrentResponse();
  VString text;
  if (soap) {
    const sLONG what = GetLongParameter(call, 1);
    if (what == 1) text = soap->fMethodName;
    if (what == 3 && response) text = Text(response->GetRequest()->GetHeaders().GetHeaderValue("SOAPAction"));
  }
  SetTextResult(call, text);
}

// --- the SOAP client ------------------------------------------------------------------------------

namespace {

// The command's error, if it had one, raised in the language: the error method sees it.
void RaiseSOAPClientError(CommandCall& call, VSOAPClient* client) {
  if (client->TakeErrorToRaise())
    RaiseCallErrorWithText(nexa::sWORD(client->GetErrorCode()), call, VString(client->GetErrorDetail().c_str()));
}

void FinishSOAPCommand(CommandCall& call, VSOAPClient* client) {
  SetOKVariable(call, client->Succeeded());
  RaiseSOAPClientError(call, client);
}

}  // namespace


// Set web service parameter(name; variable {; type})
void Command_777(CommandCall& call, sLONG) {
  VSOAPClient* client = GetProcessSOAPClient(call, true);
  if (!client) return;
  VString name, type;
  GetTextParameter(call, 1, name);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, type);
  ValueCell value {};
  if (!CopyParameterValue(call, 2, &value)) {
    client->ReportError(kSOAPErr_Value, 2, name.ToUTF8());
  } else {
    client->DeclareArgument(name.ToUTF8(), value, type.ToUTF8());
  }
  ClearValueCell(&value);
  FinishSOAPCommand(call, client);
}

// Call web service(url; action; method; namespace {; mode} {; *})
void Command_778(CommandCall& call, sLONG) {
  VSOAPClient* client = GetProcessSOAPClient(call, true);
  if (!client) return;
  VString url, action, method, nameSpace;
  GetTextParameter(call, 1, url);
  GetTextParameter(call, 2, action);
  GetTextParameter(call, 3, method);
  GetTextParameter(call, 4, nameSpace);
  sLONG mode = 0;
  bool keep = false;
  if (call.parameterCount == 5) {
    if (IsStarParameter(call, 5))
      keep = true;
    else
      mode = GetLongParameter(call, 5);
  } else if (call.parameterCount >= 6) {
    if (!TryGetLongParameter(call, 5, &mode)) mode = 0;
    keep = IsStarParameter(call, 6);
  }
  sLONG result = client->CallWebService(url.ToUTF8(), action.ToUTF8(), method.ToUTF8(), nameSpace.ToUTF8(), mode, keep);
  SetOKVariable(call, result == 0);
  RaiseSOAPClientError(call, client);
}

// Get web service result(variable {; name} {; *})
void Command_779(CommandCall& call, sLONG) {
  VSOAPClient* client = GetProcessSOAPClient(call, false);
  if (!client) {
    SetOKVariable(call, false);
    return;
  }
  VString name;
  bool hasName = call.parameterCount >= 2 && !IsStarParameter(call, 2);
  if (hasName) GetTextParameter(call, 2, name);
  bool freeAfter = !hasName || IsStarParameter(call, call.parameterCount);
  const VSOAPArgument* result = client->FindResult(name.ToUTF8());
  if (result) {
    ValueCell target {};
    CopyParameterValue(call, 1, &target);
    if (result->fIsArray && IsArrayValueType(target.type)) {
      sLONG count = 0;
      nexa::sWORD selected = 0;
      GetArrayCountAndSelected(&target, &count, &selected);
      if (count > 0) DeleteArrayElements(&target, 1, count);
      bool ok = true;
      sLONG size = 0;
      for (const std::string& item : result->fItems) {
        ValueCell element {};
        ok = ok && VSOAPClient::ResultToCell(*result, item, ElementTypeOfArray(target.type), &element) &&
             InsertArrayElements(&target, size + 1, 1) == 0 && SetArrayElementFromCell(&target, ++size, 0, &element, 4) == 0;
        ClearValueCell(&element);
      }
      if (!ok || !SetParameterValue(call, 1, &target, target.type)) client->ReportError(kSOAPErr_Value, 2, result->fName);
    } else if (result->fIsArray) {
      client->ReportError(kSOAPErr_Value, 2, result->fName);
    } else {
      ValueCell value {};
      // A BLOB too large for the memory left is an error, not an empty BLOB.
      if (!VSOAPClient::ResultToCell(*result, result->fText,
                                     IsArrayValueType(target.type) ? uint8_t(VT_UNDEFINED) : target.type, &value))
        client->ReportError(kSOAPErr_Value, 2, result->fName);
      else if (!SetParameterValue(call, 1, &value, target.type == VT_UNDEFINED ? value.type : target.type))
        client->ReportError(kSOAPErr_Value, 2, result->fName);
      ClearValueCell(&value);
    }
    ClearValueCell(&target);
  }
  if (freeAfter) client->FreeResults();
  FinishSOAPCommand(call, client);
}

// Web service call info(kind): 0 the error code, 1 the fault or error text, 2 the HTTP status,
// 3 the fault's kind.
void Command_780(CommandCall& call, sLONG) {
  VSOAPClient* client = GetProcessSOAPClient(call, true);
  SetTextResult(call, client ? Text(client->GetInfo(GetLongParameter(call, 1))) : VString());
}

// Set web service credentials(user; password {; method} {; *}): `*` for the proxy.
void Command_786(CommandCall& call, sLONG) {
  VSOAPClient* client = GetProcessSOAPClient(call, true);
  if (!client) return;
  VString user, password;
  GetTextParameter(call, 1, user);
  GetTextParameter(call, 2, password);
  bool proxy = IsStarParameter(call, call.parameterCount) && call.parameterCount >= 3;
  sLONG method = proxy ? 0 : 1;
  if (call.parameterCount >= 3 && !IsStarParameter(call, 3)) method = GetLongParameter(call, 3);
  client->SetCredentials(user.ToUTF8(), password.ToUTF8(), method, proxy);
}

// Set web service option(option; value)
void Command_901(CommandCall& call, sLONG) {
  VSOAPClient* client = GetProcessSOAPClient(call, true);
  if (!client) return;
  sLONG option = GetLongParameter(call, 1);
  if (option == 2) {
    VString text;
    GetTextParameter(call, 2, text);
    client->SetOption(option, 0, text.ToUTF8().substr(0, 255 * 4));
  } else {
    sLONG value = 0;
    TryGetLongParameter(call, 2, &value);
    client->SetOption(option, value);
  }
}
