#include "web/VWebMessage.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <iostream>
#include <vector>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/components/IHTTPHandlers.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "web/VQzAuthenticationManager.h"
#include "web/VQzTagsParser.h"
#include "web/VQzWebProcess.h"
#include "web/VWebServer.h"
#include "web/VWebWaker.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

constexpr size_t kMaxBodyForMethod = 32000;

VDBLanguageContext* CurrentContext() {
  taskuser* record = GetCurrentTaskUser();
  return record ? record->GetLanguageContext() : nullptr;
}

void TextCell(const VString& text, ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  cell->marker = 0;
  StringToTextCell(text, cell);
}

void TextCell(const std::string& text, ValueCell* cell) { TextCell(VString(text.c_str()), cell); }

bool IsTextualContent(const std::string& media) {
  return media.rfind("text/", 0) == 0 || media.find("message/http") != std::string::npos ||
         media.find("/json") != std::string::npos || media.find("/javascript") != std::string::npos ||
         media.find("application/xml") != std::string::npos || media.find("+xml") != std::string::npos ||
         media.find("application/x-www-form-urlencoded") != std::string::npos;
}

// Reports an 'HTTP' error with its text on the process's error stack.
VError RaiseHTTPError(sLONG status, const std::string& text) {
  std::cerr << "qzdeskrun: web request answered " << status << ": " << text << std::endl;
  ReportError(nullptr, new VErrorQz_generic(-10540, VString(), VString(text.c_str()), VString()), false);
  return nexa::MakeHTTPError(status);
}

// Runs the shared preparation of the action and CGI roads; a refusal as the result. The form
// reaches the process's variables only once the request is authenticated.
VError PrepareLanguageRoad(nexa::VHTTPResponse* response, VDBLanguageContext* context) {
  RunCompilerWebMethod(context);
  if (VError refused = RunWebDatabaseMethod(response, kWebMethod_OnWebAuthentication)) return refused;
  AssignFormVariables(response, context);
  return 0;
}

}  // namespace

StCurrentWebRequest::StCurrentWebRequest(nexa::VHTTPResponse* response) : fRecord(GetCurrentTaskUser()) {
  if (fRecord) fRecord->SetCurrentHTTPRequest(response);
}

// The user a request logged in as does not stay for the next request the process serves.
StCurrentWebRequest::~StCurrentWebRequest() {
  if (!fRecord) return;
  fRecord->SetCurrentHTTPRequest(nullptr);
  fRecord->SetProcessUserID(GetWebProcessUserID());
}

nexa::VHTTPResponse* GetCurrentWebResponse() {
  taskuser* record = GetCurrentTaskUser();
  return record ? static_cast<nexa::VHTTPResponse*>(record->GetCurrentHTTPRequest()) : nullptr;
}

std::string RequestHeaderTextForLanguage(const nexa::VHTTPResponse* response) {
  const nexa::VHTTPRequest* request = response->GetRequest();
  std::string text = request->GetRequestLine() + "\r\n";
  for (const nexa::VHTTPHeader::Field& f : request->GetHeaders().GetFields()) {
    std::string value = f.second;
    // Basic credentials are the password in Base64: the language sees the scheme only.
    if (nexa::VHTTPHeader::EqualNames(f.first, "Authorization")) value = value.substr(0, value.find(' '));
    text += f.first + ": " + value + "\r\n";
  }
  return text;
}

void RunCompilerWebMethod(VDBLanguageContext* context) {
  static const VString name("compiler_web");  // asked for at every page, on the processes' thread
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!context || !database || database->FindProjectMethod(name) == 0) return;
  ValueCell result {};
  result.type = VT_UNDEFINED;
  VDBLanguageContext::CallProjectMethodByName(context, name, 0, &result, nullptr, nullptr, 0, 0);
  ClearValueCell(&result);
}

void AssignFormVariables(nexa::VHTTPResponse* response, VDBLanguageContext* context) {
  if (!context || !VWebServer::Get().GetSettings().GetAutomaticVariablesManagement()) return;
  for (const nexa::VMIMEPart& part : response->GetRequest()->GetFormData()) {
    const std::string& name = part.name;
    // Only process variables that exist: no locals, no interprocess variables, no new ones.
    if (name.empty() || name.size() > 31 || name[0] == '$' || name.rfind("<>", 0) == 0) continue;
    bool valid = true;
    for (unsigned char c : name)
      if (!(std::isalnum(c) || c == '_' || c >= 0x80)) valid = false;
    if (!valid) continue;
    if (::strcasecmp(name.c_str(), "OK") == 0) {
      auto* ok = new VDataSource_variable(context, 1, VString("OK"), 0);
      ValueCell cell {};
      cell.type = VT_LONGINT;
      cell.u.longint = part.data == "1" || ::strcasecmp(part.data.c_str(), "true") == 0 ? 1 : 0;
      ok->SetValue(&cell, 0);
      ok->Release();
      continue;
    }
    auto* source = new VDataSource_variable(context, 1, VString(name.c_str()), 0);
    uint8_t type = source->GetValueType(nullptr);
    if (type != VT_UNDEFINED && !IsArrayValueType(type) && type != VT_POINTER && type != VT_PICTURE) {
      ValueCell cell {};
      if (type == VT_BLOB) {
        std::string bytes = ";filename=\"" + part.fileName + "\"\r\nContent-Type: " + part.mediaType + "\r\n\r\n" + part.data;
        cell.type = VT_BLOB;
        cell.u.blob.size = 0;
        cell.u.blob.block = nullptr;
        if (SetBlobSize(&cell, sLONG(bytes.size()), false, 0) == 0 && !bytes.empty())
          std::memcpy(*cell.u.blob.block, bytes.data(), bytes.size());
      } else {
        ValueCell text {};
        TextCell(part.data, &text);
        if (type == VT_BOOLEAN) {
          cell.type = VT_BOOLEAN;
          cell.u.boolean = !(part.data == "0" || ::strcasecmp(part.data.c_str(), "false") == 0);
        } else if (!ConvertValueCellToType(&text, &cell, type, 0, 0)) {
          CopyValueCell(&text, &cell);
        }
        ClearValueCell(&text);
      }
      source->SetValue(&cell, 0);
      ClearValueCell(&cell);
    }
    source->Release();
  }
}

VError RunWebDatabaseMethod(nexa::VHTTPResponse* response, sLONG method) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VDBLanguageContext* context = CurrentContext();
  if (!database || !context) return 0;
  bool exists = database->HasDatabaseMethod(method);
  std::string user, password;
  if (method == kWebMethod_OnWebAuthentication) {
    // The program's own protected pages were checked once already, in front of this road (a
    // nonce's count is taken there); without web passwords nothing is checked.
    bool checked = false;
    if (VWebServer::Get().GetSettings().GetWebPasswordKind() != 0) {
      auto manager = nexa::VRefPtr<VQzAuthenticationManager>::Adopt(new VQzAuthenticationManager());
      checked = manager->IsProtected(response->GetRequest()->GetURLPath());
    }
    VWebCredentials credentials = CheckWebCredentials(response, exists, !checked);
    if (credentials.result) return credentials.result;
    if (taskuser* record = GetCurrentTaskUser()) record->SetProcessUserID(credentials.userID);
    if (!credentials.runMethod) return 0;
    user = credentials.userName;
    password = credentials.passwordForMethod;
  } else if (VWebServer::Get().GetSettings().GetWebPasswordKind() != 0) {
    sLONG kind = 0;
    std::string clear;
    response->GetRequest()->GetAuthenticationInfo(user, clear, kind);
  }
  if (!exists) return 0;
  const nexa::VHTTPRequest* request = response->GetRequest();
  std::string url = request->GetURL();
  if (VWebServer::Get().GetSettings().GetRemoveSlash() && !url.empty() && url[0] == '/') url.erase(0, 1);
  std::string head = RequestHeaderTextForLanguage(response) + "\r\n";
  std::string media = request->GetContentMediaType();
  if (!request->GetBody().empty() && IsTextualContent(media)) head += request->GetBody().substr(0, kMaxBodyForMethod);
  ValueCell cells[7] {};
  cells[0].type = method == kWebMethod_OnWebAuthentication ? VT_BOOLEAN : VT_UNDEFINED;
  cells[0].u.boolean = 1;
  TextCell(url, &cells[1]);
  TextCell(head, &cells[2]);
  TextCell(request->GetPeerAddress(), &cells[3]);
  TextCell(request->GetLocalAddress(), &cells[4]);
  TextCell(user, &cells[5]);
  TextCell(password, &cells[6]);
  nexa::sWORD err = database->RunDatabaseMethod(context, method, 6, cells);
  VError result = 0;
  if (method != kWebMethod_OnWebAuthentication) {
    if (err) result = RaiseHTTPError(500, "Error Executing Database Method: On Web Connection");
  } else {
    bool accepted = false;
    ValueCellToBoolean(&cells[0], &accepted, false);
    if (err || !accepted)
      result = nexa::MakeHTTPError(401);
    else
      WebAuthenticationMethodAccepted(response, user);
  }
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  return result;
}

// --- the messages --------------------------------------------------------------------------------

void VWebMessage::DidExecute() {
  if (fOnExecuted) {
    // Moved out first: the work often holds what holds this message.
    std::function<void()> work = std::move(fOnExecuted);
    fOnExecuted = nullptr;
    work();
    return;
  }
  if (fWaitedHelping.load(std::memory_order_acquire)) VWebWaker::Wake(this);
  else WakeWaiters();
}

bool WaitForWebMessageHelping(VWebMessage* message, sLONG timeoutMs) {
  const bool executed = message->WaitExecuted(timeoutMs);
  VWebWaker::Help(executed ? message : nullptr);
  return executed;
}

VWebMessage_CallQzMethod::VWebMessage_CallQzMethod(nexa::VHTTPResponse* response, std::string method,
                                                   std::string parameters)
    : VWebMessage(response), fMethod(std::move(method)), fMethodName(std::make_unique<VString>(fMethod.c_str())),
      fParameters(std::make_unique<VString>(parameters.c_str())) {}

VWebMessage_CallQzMethod::~VWebMessage_CallQzMethod() = default;

void VWebMessage_CallQzMethod::DoExecute() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VDBLanguageContext* context = CurrentContext();
  if (!database || !context) return;
  VMethodInfo* method = database->FindMethodInfo(*fMethodName);
  if (!method || !method->IsAvailableThroughActionURL()) {
    if (method) method->Release();
    fResult = nexa::MakeHTTPError(404);
    return;
  }
  StCurrentWebRequest current(fResponse);
  fResult = PrepareLanguageRoad(fResponse, context);
  if (!fResult) {
    ValueCell cells[2] {};
    cells[0].type = VT_UNDEFINED;
    TextCell(*fParameters, &cells[1]);
    nexa::sWORD err = VDBLanguageContext::CallProjectMethod(context, method, 1, cells, nullptr, nullptr, 0, 0);
    if (err) fResult = RaiseHTTPError(500, "Error Executing Project Method: " + fMethod);
    ClearValueCell(&cells[0]);
    ClearValueCell(&cells[1]);
  }
  method->Release();
}

void VWebMessage_CallQzCGI::DoExecute() {
  VDBLanguageContext* context = CurrentContext();
  if (!context) return;
  StCurrentWebRequest current(fResponse);
  fResult = PrepareLanguageRoad(fResponse, context);
  if (fResult) return;
  fResult = RunWebDatabaseMethod(fResponse, kWebMethod_OnWebConnection);
  sLONG status = fResponse->GetResponseStatusCode();
  if (!fResult && status != 200 && status / 100 != 3 && !fResponse->IsAnswered()) {
    fResponse->SetResponseStatusCode(404);
    fResult = 0;
  }
}

void VWebMessage_CallQzDBMethod::DoExecute() {
  StCurrentWebRequest current(fResponse);
  fResult = RunWebDatabaseMethod(fResponse, fMethod);
}

void VWebMessage_CallQzTagsParser::DoExecute() {
  VDBLanguageContext* context = CurrentContext();
  if (!context) return;
  fResult = RunWebDatabaseMethod(fResponse, kWebMethod_OnWebAuthentication);
  if (fResult) return;
  StCurrentWebRequest current(fResponse);
  fResult = ProcessSemiDynamicPage(context, fResponse, std::string(), false);
}

namespace {

std::atomic<CooperativeActionHandler> gCooperativeActions[2];

// The digits of `text` from `at` up to the separator; false when they are missing.
bool ReadNumber(const std::string& text, size_t at, size_t end, sLONG& out) {
  if (at >= end || end == std::string::npos) return false;
  out = 0;
  for (size_t i = at; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9' || out > 100000000) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

VError AnswerPicture(const nexa::VPicture* picture, nexa::VHTTPResponse* response, const nexa::VString& codec,
                     bool expireNow) {
  response->GetHeaders().SetHeaderValue(nexa::kHTTPHeader_LastModified, nexa::FormatHTTPDate(int64_t(std::time(nullptr))));
  if (expireNow && !response->GetHeaders().IsHeaderSet(nexa::kHTTPHeader_Expires)) response->SetExpiresHeader(0);
  if (!picture || picture->IsEmpty()) {
    response->SetBody(std::string());
    response->SetContentLengthHeader(0);
    return 0;
  }
  nexa::VString identifier = codec;
  std::string bytes, mediaType;
  if (identifier.IsEmpty()) {
    // A browser reads JPEG, PNG and GIF: one stored in the picture goes out as it is, unless the
    // picture's own matrix changes how it looks.
    nexa::VRefPtr<nexa::VPictureData> stored;
    for (const char* kind : {nexa::sCodec_jpg, nexa::sCodec_png, nexa::sCodec_gif}) {
      stored = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture->RetainPictDataByIdentifier(nexa::VString(kind)));
      if (stored) break;
    }
    if (!stored) {
      identifier = nexa::VString(nexa::sCodec_jpg);
    } else if (picture->GetSettings().GetPictureMatrix().IsIdentity() && !stored->GetData().empty() &&
               stored->GetDecoder() && !stored->GetDecoder()->GetMimeTypes().empty()) {
      bytes.assign(stored->GetData().begin(), stored->GetData().end());
      mediaType = stored->GetDecoder()->GetMimeTypes().front().ToUTF8();
    } else {
      identifier = stored->GetIdentifier();
    }
  }
  if (!identifier.IsEmpty()) {
    nexa::VPictureCodecFactoryRef factory;
    std::vector<nexa::uBYTE> encoded;
    if (VError err = factory->Encode(*picture, identifier, encoded)) return err;
    nexa::VRefPtr<nexa::VPictureCodec> encoder =
        nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainEncoderByIdentifier(identifier));
    if (encoder && !encoder->GetMimeTypes().empty()) mediaType = encoder->GetMimeTypes().front().ToUTF8();
    bytes.assign(encoded.begin(), encoded.end());
  }
  if (!mediaType.empty()) response->SetContentTypeHeader(mediaType, std::string());
  response->SetContentLengthHeader(int64_t(bytes.size()));
  response->SetBody(std::move(bytes));
  return 0;
}

void VWebMessage_SendImgField::DoExecute() {
  VDBLanguageContext* context = CurrentContext();
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  if (!base) return;
  // "/qzimgfield/" table "." field "." record "-" anything.
  const std::string& path = fResponse->GetRequest()->GetURLPath();
  const size_t prefix = 12;
  size_t dot1 = path.find('.', prefix), dot2 = dot1 == std::string::npos ? dot1 : path.find('.', dot1 + 1);
  size_t dash = dot2 == std::string::npos ? dot2 : path.find('-', dot2 + 1);
  sLONG table = 0, field = 0, record = 0;
  if (!ReadNumber(path, prefix, dot1, table) || !ReadNumber(path, dot1 + 1, dot2, field) ||
      !ReadNumber(path, dot2 + 1, dash, record))
    return;
  StCurrentWebRequest current(fResponse);
  VDBTableContext* tableContext = table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  if (!tableContext || !tableContext->GotoRecordNumber(record, kLoad_ReadOnly | kLoad_Quiet)) {
    fResult = nexa::MakeHTTPError(404);
    return;
  }
  ValueCell cell {};
  cell.type = VT_UNDEFINED;
  VDBRecord* loaded = tableContext->GetCurrentRecord();
  if (loaded && loaded->GetFieldValue(field, 0, &cell) == 0 && cell.type == VT_PICTURE)
    fResult = AnswerPicture(cell.u.picture, fResponse, nexa::VString(), true);
  else
    fResult = nexa::MakeHTTPError(404);
  ClearValueCell(&cell);
  tableContext->UnloadRecord(false);
}

void VWebMessage_SendImgVar::DoExecute() {
  VDBLanguageContext* context = CurrentContext();
  if (!context) {
    fResult = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
    return;
  }
  // After the first "." a process variable; without one, after the first "-" an interprocess one.
  const std::string& path = fResponse->GetRequest()->GetURLPath();
  size_t dot = path.find('.');
  bool interprocess = dot == std::string::npos;
  size_t start = interprocess ? path.find('-') : dot;
  std::string name;
  if (start != std::string::npos) {
    size_t end = path.find('/', start + 1);
    name = path.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
  }
  if (name.empty()) {
    fResult = nexa::MakeHTTPError(500);
    return;
  }
  if (interprocess && name.rfind("<>", 0) != 0) name = "<>" + name;
  StCurrentWebRequest current(fResponse);
  auto source = nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(context, interprocess ? 2 : 1, VString(name.c_str()), 0));
  ValueCell cell {};
  cell.type = VT_UNDEFINED;
  if (source->GetValueType(nullptr) != VT_PICTURE || source->GetValue(&cell) != 0 || cell.type != VT_PICTURE)
    fResult = nexa::MakeHTTPError(404);
  else
    fResult = AnswerPicture(cell.u.picture, fResponse, nexa::VString(), true);
  ClearValueCell(&cell);
}

void SetCooperativeActionHandler(sLONG kind, CooperativeActionHandler handler) {
  if (kind >= 0 && kind < 2) gCooperativeActions[kind] = handler;
}

CooperativeActionHandler GetCooperativeActionHandler(sLONG kind) {
  return kind >= 0 && kind < 2 ? gCooperativeActions[kind].load() : nullptr;
}

void VWebMessage_CallCooperativeAction::DoExecute() {
  if (!CurrentContext()) return;
  CooperativeActionHandler handler = GetCooperativeActionHandler(fKind);
  if (!handler) {
    fResult = nexa::MakeHTTPError(503);
    return;
  }
  StCurrentWebRequest current(fResponse);
  // Synchronisation passes the web authentication first; SQL authentication is its own check.
  if (fKind == kCooperativeAction_Sync) {
    fResult = RunWebDatabaseMethod(fResponse, kWebMethod_OnWebAuthentication);
    if (fResult) return;
  }
  if (handler()) fResult = nexa::MakeHTTPError(500);
}

VWebMessage_CreateQzWebTask::VWebMessage_CreateQzWebTask(VQzWebProcess* process, VWebMessage* first)
    : VWebMessage(nullptr), fProcess(process), fFirst(first) {
  fProcess->Retain();
}

VWebMessage_CreateQzWebTask::~VWebMessage_CreateQzWebTask() { fProcess->Release(); }

void VWebMessage_CreateQzWebTask::DoExecute() { fResult = fProcess->CreateLanguageProcessOnMainTask(fFirst.Get()); }
