// The HTTP client commands: requests with their headers and bodies, the client's options, stored
// credentials and the client certificates folder. Each process keeps one client.
#include <strings.h>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/ProcessWebClients.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "runtime/StandardFolder.h"
#include "web/VQzHTTPClient.h"
#include "web/VSOAPClient.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kStructureFolderKind = 3;
constexpr nexa::CharSet kDefaultCharSet = nexa::VTC_UTF_8;

// The process's client and the credentials its requests carry.
class HTTPState : public nexa::VRefCountable {
 public:
  HTTPState() : fClient(nexa::VRefPtr<VQzHTTPClient>::Adopt(new VQzHTTPClient())) {}
  nexa::VRefPtr<VQzHTTPClient> fClient;
  VAuthenticationInfos fServer;
  VAuthenticationInfos fProxy;
  nexa::VRefPtr<VSOAPClient> fSOAPClient;
};

HTTPState* GetProcessHTTPState(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!context) return nullptr;
  auto* state = static_cast<HTTPState*>(context->GetHTTPState());
  if (!state) {
    state = new HTTPState();
    context->SetHTTPState(state);
    state->Release();
  }
  return state;
}

// The client certificates folder, defaulting to "ClientCertificatesFolder" beside the structure.
std::filesystem::path DefaultCertificatesFolder(const CommandCall& call) {
  std::filesystem::path base = GetStandardFolder(kStructureFolderKind, false, GetCallDatabase(call));
  return GetClientCertificatesFolder(base.empty() ? std::filesystem::path() : base / "ClientCertificatesFolder");
}

// The client readied for a new request; null outside a process.
VQzHTTPClient* GetProcessHTTPClient(const CommandCall& call) {
  HTTPState* state = GetProcessHTTPState(call);
  if (!state) return nullptr;
  state->fClient->ResetForRequest();
  return state->fClient.Get();
}

bool IsTextArrayParameter(const CommandCall& call, sLONG n) {
  uint8_t type = GetParameterType(call, n);
  return IsUnicodeCall(call) ? type == VT_ARRAY_UNITEXT : (type == VT_ARRAY_TEXT || type == VT_ARRAY_STRING);
}


// Complete pairs only; arrays of different sizes are error 74 and nothing is sent.
bool AddRequestHeadersFromArrays(const CommandCall& call, VQzHTTPClient* client, sLONG names, sLONG values) {
  if (!IsTextArrayParameter(call, names) || !IsTextArrayParameter(call, values)) return false;
  std::vector<VString> n, v;
  GetTextArrayParameter(call, names, n);
  GetTextArrayParameter(call, values, v);
  if (n.size() != v.size()) {
    RaiseCallError(74, call);
    return false;
  }
  for (size_t i = 0; i < n.size(); ++i)
    if (!n[i].IsEmpty() && !v[i].IsEmpty()) client->AddRequestHeader(n[i].ToUTF8(), v[i].ToUTF8());
  return true;
}

bool StoreResponseHeadersInArrays(const CommandCall& call, VQzHTTPClient* client, sLONG names, sLONG values) {
  std::vector<VString> n, v;
  for (const auto& field : client->GetResponseHeaders().GetFields()) {
    n.emplace_back(field.first.c_str());
    v.emplace_back(field.second.c_str());
  }
  return SetTextArrayParameter(call, names, n) && SetTextArrayParameter(call, values, v);
}

void EmptyHeaderArrays(const CommandCall& call, sLONG names, sLONG values) {
  if (SetTextArrayParameter(call, names, {})) SetTextArrayParameter(call, values, {});
}

void ApplyHTTPCredentials(HTTPState* state) {
  for (bool proxy : {false, true}) {
    const VAuthenticationInfos& infos = proxy ? state->fProxy : state->fServer;
    if (infos.HasCredentials())
      state->fClient->SetCredentials(infos.fUserName, infos.fPassword, infos.fMethod, proxy);
  }
}

nexa::CharSet CharSetFromName(const std::string& name) {
  if (name.empty()) return nexa::VTC_UNKNOWN;
  return nexa::VTextConverters::Get()->GetCharSetFromName(VString(name.c_str()));
}

// Media type and character set of a Content-Type value; true when the value carried more than
// the media type.
bool ParseContentType(const std::string& value, std::string& mediaType, nexa::CharSet& charSet) {
  std::string charsetName;
  SplitContentType(value, mediaType, charsetName);
  // Without a charset the media type is the whole value.
  if (charsetName.empty() && value.find("charset=") == std::string::npos) mediaType = value;
  charSet = CharSetFromName(charsetName);
  return strcasecmp(mediaType.c_str(), value.c_str()) != 0;
}

// Lone carriage returns, the language's line ends, go out as CR LF.
std::string WithNetworkLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) out += '\n';
  }
  return out;
}

// Encodes the text in the request's character set (UTF-8 when it names none or an unknown one)
// and labels a body without a type with `defaultType`.
void SetTextBody(VQzHTTPClient* client, const VString& text, const char* defaultType) {
  std::string media, charsetName;
  bool hasType = client->GetContentType(media, charsetName);
  nexa::CharSet charSet = CharSetFromName(charsetName);
  if (charSet == nexa::VTC_UNKNOWN) charSet = kDefaultCharSet;
  if (text.IsEmpty()) return;
  std::vector<char> bytes;
  nexa::VTextConverters::Get()->ConvertFromVString(text, charSet, bytes);
  std::string body = WithNetworkLineEnds(std::string(bytes.begin(), bytes.end()));
  client->SetRequestBody(body.data(), body.size());
  if (!hasType) {
    VString name;
    nexa::VTextConverters::Get()->GetNameFromCharSet(charSet, name);
    client->SetContentType(defaultType, name.ToUTF8());
  }
}

// The identifier of the encoder of a media type (".png" for "image/png"), empty when none.
VString PictureCodecForMediaType(const std::string& mediaType) {
  std::string type = mediaType;
  for (char& c : type) c = char(tolower(static_cast<unsigned char>(c)));
  if (type == "image/png") return VString(nexa::sCodec_png);
  if (type == "image/jpeg" || type == "image/jpg") return VString(nexa::sCodec_jpg);
  if (type == "image/gif") return VString(nexa::sCodec_gif);
  return VString();
}

// The picture in the first requested type that it holds, else the first that can be written.
bool PictureBody(const nexa::VPicture& picture, const std::string& requested, std::string& bytes, std::string& chosen) {
  std::vector<std::string> types;
  for (size_t start = 0; start <= requested.size();) {
    size_t end = requested.find(';', start);
    if (end == std::string::npos) end = requested.size();
    std::string type = requested.substr(start, end - start);
    while (!type.empty() && type.front() == ' ') type.erase(0, 1);
    while (!type.empty() && type.back() == ' ') type.pop_back();
    if (!type.empty()) types.push_back(type);
    start = end + 1;
  }
  for (const std::string& type : types) {
    VString codec = PictureCodecForMediaType(type);
    if (codec.IsEmpty()) continue;
    auto stored = nexa::VRefPtr<nexa::VPictureData>::Adopt(picture.RetainPictDataByIdentifier(codec));
    if (stored && !stored->GetData().empty() && picture.GetSettings().GetPictureMatrix().IsIdentity()) {
      bytes.assign(stored->GetData().begin(), stored->GetData().end());
      chosen = type;
      return true;
    }
  }
  nexa::VPictureCodecFactoryRef factory;
  for (const std::string& type : types) {
    VString codec = PictureCodecForMediaType(type);
    std::vector<nexa::uBYTE> encoded;
    if (codec.IsEmpty() || factory->Encode(picture, codec, encoded) || encoded.empty()) continue;
    bytes.assign(encoded.begin(), encoded.end());
    chosen = type;
    return true;
  }
  return false;
}

void SetHTTPRequestBody(const CommandCall& call, VQzHTTPClient* client, sLONG n) {
  ValueCell cell {};
  CopyParameterValue(call, n, &cell);
  if (IsTextValueType(cell.type)) {
    VString text;
    TextCellToString(&cell, text);
    SetTextBody(client, text, "text/plain");
  } else if (cell.type == VT_OBJECT) {
    VString json;
    nexa::VJSONWriter writer(nexa::kJSONWrite_QuoteStrings | nexa::kJSONWrite_Indent);
    if (cell.u.object) writer.StringifyObject(cell.u.object, json);
    SetTextBody(client, json, "application/json");
  } else if (cell.type == VT_PICTURE) {
    std::string media, charsetName;
    std::string requested = client->GetContentType(media, charsetName) ? media : "image/png;image/jpeg;image/gif";
    std::string bytes, chosen;
    if (cell.u.picture && PictureBody(*cell.u.picture, requested, bytes, chosen) && !bytes.empty()) {
      client->SetRequestBody(bytes.data(), bytes.size());
      if (chosen != requested) client->SetContentType(chosen, std::string());
    }
  } else if (cell.type == VT_BLOB) {
    if (cell.u.blob.block && cell.u.blob.size) {
      client->SetRequestBody(*cell.u.blob.block, size_t(cell.u.blob.size));
      std::string media, charsetName;
      if (!client->GetContentType(media, charsetName)) client->SetContentType("application/octet-stream", std::string());
    }
  }
  ClearValueCell(&cell);
}

bool IsBodyType(uint8_t type) {
  return IsTextValueType(type) || type == VT_PICTURE || type == VT_BLOB || type == VT_OBJECT;
}

void ClearHTTPResponseBody(const CommandCall& call, sLONG n);

// An answer refused for its kind leaves none of an earlier one in the variable either.
void RefuseHTTPResponseBody(const CommandCall& call, sLONG n) {
  ClearHTTPResponseBody(call, n);
  RaiseCallError(kCmdErrWrongKind, call);
}

void StoreHTTPResponseBody(const CommandCall& call, VQzHTTPClient* client, sLONG n) {
  const std::string& body = client->GetResponseBody();
  std::string contentType, mediaType;
  client->GetResponseHeaderValue("Content-Type", contentType);
  nexa::CharSet charSet;
  ParseContentType(contentType, mediaType, charSet);
  if (charSet == nexa::VTC_UNKNOWN) charSet = kDefaultCharSet;
  sLONG kind = ClassifyContentType(mediaType);
  auto decode = [&](VString& text) {
    nexa::VTextConverters::Get()->ConvertToVString(body.data(), body.size(), charSet, text);
  };
  uint8_t type = GetParameterType(call, n);
  if (IsTextValueType(type)) {
    // An answer that names no Content-Type is read as text, as a text is what was asked for.
    if (!body.empty() && kind != 2 && !mediaType.empty()) {
      RefuseHTTPResponseBody(call, n);
      return;
    }
    VString text;
    decode(text);
    SetTextParameter(call, n, text);
  } else if (type == VT_OBJECT) {
    if (kind != 2) {
      RefuseHTTPResponseBody(call, n);
      return;
    }
    VString text;
    if (!body.empty()) decode(text);
    if (text.IsEmpty()) return;
    nexa::VJSONValue json;
    if (nexa::VJSONImporter::ParseString(text, json, nexa::kJSONImport_EmptyIsUndefined, nullptr) != 0) {
      RaiseCallErrorWithText(kCmdErrBadJSON, call, VString("the answer received"));
      return;
    }
    DataSourceRef source(GetParameterDataSource(call, n, false));
    if (source) RaiseCommandError(call.block, source->SetJSONValue(json, VT_OBJECT), VT_OBJECT, true);
  } else if (type == VT_PICTURE) {
    if (!body.empty() && kind != 3) {
      RefuseHTTPResponseBody(call, n);
      return;
    }
    nexa::VPicture picture;
    if (!body.empty()) picture.FromData(body.data(), body.size());
    DataSourceRef source(GetParameterDataSource(call, n, false));
    if (source) RaiseCommandError(call.block, source->SetPicture(picture), VT_PICTURE, true);
  } else if (type == VT_BLOB) {
    SetBlobParameter(call, n, body);
  } else {
    RaiseCallError(kCmdErrWrongKind, call);
  }
}

// An exchange that failed gave no answer: the variable keeps none of an earlier one.
void ClearHTTPResponseBody(const CommandCall& call, sLONG n) {
  const uint8_t type = GetParameterType(call, n);
  if (IsTextValueType(type)) {
    SetTextParameter(call, n, VString());
  } else if (type == VT_BLOB) {
    SetBlobParameter(call, n, std::string());
  } else if (type == VT_PICTURE) {
    DataSourceRef source(GetParameterDataSource(call, n, false));
    if (source) RaiseCommandError(call.block, source->SetPicture(nexa::VPicture()), VT_PICTURE, true);
  }
}

void ReportHTTPError(const CommandCall& call, nexa::sWORD code, VQzHTTPClient* client) {
  std::string text = code == kHTTPErr_UnknownHost ? "The host of the HTTP request is unknown" : "HTTP request failed";
  text += ": " + client->GetLastErrorText();
  RaiseCallErrorWithText(code, call, VString(text.c_str()));
}

// One request of command 1157 or 1158; `names` is 0 without header arrays.
void RunRequest(CommandCall& call, sLONG method, const VString& customMethod, const VString& url, sLONG bodyParameter,
                sLONG responseParameter, sLONG names, sLONG keepAliveParameter) {
  SetLongResult(call, 0);
  bool keepAlive = IsStarParameter(call, keepAliveParameter);
  HTTPState* state = GetProcessHTTPState(call);
  if (!state) return;
  DefaultCertificatesFolder(call);
  VQzHTTPClient* client = GetProcessHTTPClient(call);
  bool authenticate = client->GetOption(kHTTPOption_AuthenticationDialog) || state->fServer.HasCredentials() ||
                      state->fProxy.HasCredentials();
  if (!client->PrepareRequest(url.ToUTF8(), keepAlive, authenticate)) {
    RaiseCallErrorWithText(kCmdErrBadParameter, call,
                           VString(("\"" + url.ToUTF8() + "\" is not an http or https address.").c_str()));
    return;
  }
  ApplyHTTPCredentials(state);
  if (names && !AddRequestHeadersFromArrays(call, client, names, names + 1)) {
    client->Close();
    return;
  }
  if (bodyParameter) SetHTTPRequestBody(call, client, bodyParameter);
  if (method == -1) client->SetCustomMethod(customMethod.ToUTF8());
  nexa::sWORD error = client->Send(method);
  if (error) {
    if (names && bodyParameter == 0) EmptyHeaderArrays(call, names, names + 1);
    ClearHTTPResponseBody(call, responseParameter);
    ReportHTTPError(call, error, client);
    client->Close();
    return;
  }
  SetLongResult(call, client->GetStatusCode());
  if (!names || StoreResponseHeadersInArrays(call, client, names, names + 1))
    StoreHTTPResponseBody(call, client, responseParameter);
  if (!keepAlive) client->Close();
}

}  // namespace

// HTTP Get(url; response {; headerNames; headerValues}{; *})
void Command_1157(CommandCall& call, sLONG) {
  SetLongResult(call, 0);
  VString url;
  GetTextParameter(call, 1, url);
  bool arrays = call.parameterCount > 3;
  if (arrays && (!IsTextArrayParameter(call, 3) || !IsTextArrayParameter(call, 4))) {
    RaiseCallError(kCmdErrWrongKind, call);
    return;
  }
  RunRequest(call, 1, VString(), url, 0, 2, arrays ? 3 : 0, arrays ? 5 : 3);
}

// HTTP Request(method; url; body; response {; headerNames; headerValues}{; *})
void Command_1158(CommandCall& call, sLONG) {
  SetLongResult(call, 0);
  VString methodName, url;
  GetTextParameter(call, 1, methodName);
  GetTextParameter(call, 2, url);
  sLONG method = HTTPMethodCodeFromName(methodName.ToUTF8());
  if (!IsBodyType(GetParameterType(call, 3)) || !IsBodyType(GetParameterType(call, 4))) {
    RaiseCallError(kCmdErrWrongKind, call);
    return;
  }
  bool arrays = call.parameterCount >= 6;
  if (arrays && (!IsTextArrayParameter(call, 5) || !IsTextArrayParameter(call, 6))) {
    RaiseCallError(kCmdErrWrongKind, call);
    return;
  }
  RunRequest(call, method, methodName, url, 3, 4, arrays ? 5 : 0, arrays ? 7 : 5);
}

// Get HTTP option(option; value)
void Command_1159(CommandCall& call, sLONG) {
  HTTPState* state = GetProcessHTTPState(call);
  sLONG value = state ? state->fClient->GetOption(GetLongParameter(call, 1)) : 0;
  SetLongParameter(call, 2, value);
}

// Set HTTP option(option; value)
void Command_1160(CommandCall& call, sLONG) {
  sLONG option = GetLongParameter(call, 1);
  sLONG value = GetLongParameter(call, 2);
  if (HTTPState* state = GetProcessHTTPState(call)) state->fClient->SetOption(option, value);
}

// Set HTTP credentials(name; password {; method}{; *})
void Command_1161(CommandCall& call, sLONG) {
  VString name, password;
  GetTextParameter(call, 1, name);
  GetTextParameter(call, 2, password);
  sLONG method = 0;
  bool hasMethod = call.parameterCount >= 3 && !IsStarParameter(call, 3) && TryGetLongParameter(call, 3, &method);
  bool proxy = IsStarParameter(call, hasMethod ? 4 : 3);
  HTTPState* state = GetProcessHTTPState(call);
  if (!state) return;
  VAuthenticationInfos& infos = proxy ? state->fProxy : state->fServer;
  infos.fUserName = name.ToUTF8();
  infos.fPassword = password.ToUTF8();
  infos.fMethod = method;
}

// Set certificates folder(path)
void Command_1306(CommandCall& call, sLONG) {
  GetProcessHTTPState(call);
  nexa::VRefPtr<nexa::VFolder> folder;
  if (!GetFolderParameter(call, 1, true, folder)) return;
  VString path;
  folder->GetPath(path);
  SetClientCertificatesFolder(std::filesystem::path(path.ToUTF8()));
}

// Certificates folder
void Command_1307(CommandCall& call, sLONG) {
  std::filesystem::path folder = DefaultCertificatesFolder(call);
  std::string text = folder.string();
  if (!text.empty() && text.back() != '/') text += '/';
  SetTextResult(call, VString(folder.empty() ? "" : text.c_str()));
}

VSOAPClient* GetProcessSOAPClient(const CommandCall& call, bool create) {
  HTTPState* state = create ? GetProcessHTTPState(call) : nullptr;
  if (!create) {
    VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
    state = context ? static_cast<HTTPState*>(context->GetHTTPState()) : nullptr;
  }
  if (!state) return nullptr;
  if (!state->fSOAPClient && create) state->fSOAPClient = nexa::VRefPtr<VSOAPClient>::Adopt(new VSOAPClient());
  return state->fSOAPClient.Get();
}
