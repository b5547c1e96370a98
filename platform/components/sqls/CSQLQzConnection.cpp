#include "platform/components/sqls/CSQLQzConnection.h"

#include <nlohmann/json.hpp>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLWireJSON.h"
#include "platform/components/sqls/SQLValueText.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VPasswordVerifier.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValue.h"

namespace nexa {

using json = nlohmann::json;

namespace {

// A value as the server reads a parameter: numbers, texts, booleans, null, bytes in Base64;
// dates and times in the texts of SQL.
bool JSONOfValue(const VValue* value, json& out) {
  const auto* single = dynamic_cast<const VValueSingle*>(value);
  if (!single || single->IsNull()) {
    out = nullptr;
    return true;
  }
  switch (single->GetValueKind()) {
    case VK_EMPTY: out = nullptr; return true;
    case VK_BOOLEAN: out = single->GetBoolean(); return true;
    case VK_BYTE:
    case VK_WORD:
    case VK_LONG:
    case VK_LONG8:
    case VK_SUBTABLE_KEY: out = single->GetLong8(); return true;
    case VK_REAL:
    case VK_FLOAT: out = single->GetReal(); return true;
    case VK_TIME: {
      const auto* time = static_cast<const VTime*>(single);
      if (time->GetStamp() == 0)
        out = nullptr;
      else
        out = SQLDateText(*time);
      return true;
    }
    case VK_DURATION: {
      VDuration d;
      single->GetDuration(d);
      out = SQLTimeText(d.ConvertToMilliseconds());
      return true;
    }
    case VK_STRING:
    case VK_TEXT:
    case VK_UUID: {
      VString text;
      single->GetString(text);
      out = text.ToUTF8();
      return true;
    }
    case VK_BLOB: {
      const auto* blob = static_cast<const VBlob*>(single);
      std::vector<uBYTE> bytes(size_t(blob->GetSize()));
      if (!bytes.empty()) blob->GetData(bytes.data(), VSize(bytes.size()));
      VString text;
      text.EncodeBase64(bytes.data(), VSize(bytes.size()));
      out = json{{"base64", text.ToUTF8()}};
      return true;
    }
    default: return false;
  }
}

// A member where it is, or none: a copy would walk every level of a deeply nested one.
const json* Member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it != object.end() ? &*it : nullptr;
}

VError ErrorOfAnswer(const json& answer, VString& outMessage) {
  static const json kNone;
  const json* found = Member(answer, "error");
  const json& error = found ? *found : kNone;
  if (!error.is_object()) {
    outMessage = VString("the SQL server answered with an error it did not describe");
    return MakeSQLSError(kSQLSErr_Protocol);
  }
  std::string component, message;
  if (!WireText(error, "component", component) || !WireText(error, "message", message)) {
    outMessage = VString("the SQL server answered with an error it did not describe");
    return MakeSQLSError(kSQLSErr_Protocol);
  }
  if (component.empty()) component = "SQLS";
  OsType type = 0;
  for (size_t i = 0; i < 4; ++i) type = (type << 8) | uBYTE(i < component.size() ? component[i] : ' ');
  const sLONG code = error.contains("code") && error["code"].is_number_integer() ? error["code"].get<sLONG>() : 0;
  outMessage = VString(std::string_view{message});
  return code == 0 ? MakeSQLSError(kSQLSErr_Protocol) : MakeVError(type, code);
}

bool AppendCell(VSQLResult& result, const json& cell) {
  if (cell.is_null()) {
    result.AppendNull();
  } else if (cell.is_boolean()) {
    result.AppendInteger(cell.get<bool>() ? 1 : 0);
  } else if (cell.is_number_integer()) {
    result.AppendInteger(cell.get<sLONG8>());
  } else if (cell.is_number()) {
    result.AppendReal(cell.get<double>());
  } else if (cell.is_string()) {
    const VString text(std::string_view(cell.get_ref<const std::string&>()));
    result.AppendText(text.GetCPointer(), text.GetLength());
  } else if (cell.is_object() && cell.contains("base64") && cell["base64"].is_string()) {
    std::vector<char> bytes;
    if (!VString(std::string_view(cell["base64"].get_ref<const std::string&>())).DecodeBase64(bytes)) return false;
    result.AppendBytes(bytes.data(), bytes.size());
  } else {
    return false;
  }
  return true;
}

}  // namespace

VError SQLResultOfAnswer(const std::string& text, VRefPtr<VSQLResult>& outResult, VString& outMessage) {
  outResult = nullptr;
  const json answer = json::parse(text, nullptr, false);
  if (!answer.is_object()) {
    outMessage = VString("the SQL server's answer cannot be read");
    return MakeSQLSError(kSQLSErr_Protocol);
  }
  if (!WireIsTrue(answer, "ok")) return ErrorOfAnswer(answer, outMessage);
  const json* results = Member(answer, "results");
  if (!results || !results->is_array() || results->empty()) return VE_OK;
  const json& last = results->back();
  const json* columnsFound = Member(last, "columns");
  const json* rowsFound = Member(last, "rows");
  if (!columnsFound || !rowsFound || !columnsFound->is_array() || !rowsFound->is_array()) {
    outMessage = VString("the SQL server's answer has no rows");
    return MakeSQLSError(kSQLSErr_Protocol);
  }
  const json& columns = *columnsFound;
  const json& rows = *rowsFound;
  auto result = VRefPtr<VSQLResult>::Adopt(new VSQLResult);
  std::vector<VString> names;
  for (const json& name : columns) names.emplace_back(std::string_view(name.is_string() ? name.get<std::string>() : ""));
  result->SetColumnNames(std::move(names));
  result->Reserve(rows.size());
  for (const json& row : rows) {
    if (!row.is_array() || row.size() != columns.size()) {
      outMessage = VString("a row of the SQL server's answer does not have its columns");
      return MakeSQLSError(kSQLSErr_Protocol);
    }
    for (const json& cell : row)
      if (!AppendCell(*result, cell)) {
        outMessage = VString("a value of the SQL server's answer cannot be read");
        return MakeSQLSError(kSQLSErr_Protocol);
      }
  }
  if (last.contains("changes") && last["changes"].is_number_integer()) result->SetChangeCount(last["changes"].get<sLONG8>());
  if (last.contains("latest") && last["latest"].is_number_integer()) result->SetLatestStamp(last["latest"].get<sLONG8>());
  outResult = std::move(result);
  return VE_OK;
}

CSQLQzConnection::~CSQLQzConnection() {
  if (!fClient.IsConnected()) return;
  // The server closes the session when told; a connection already gone is closed all the same.
  fClient.SetTimeout(1000);
  std::string ignored;
  fClient.Request(json{{"request", "close"}}.dump(), ignored);
  fClient.Close();
}

VError CSQLQzConnection::Execute(const VString& sql, const SQLNamedValues& parameters, VRefPtr<VSQLResult>& outResult,
                                 VString& outMessage) {
  outResult = nullptr;
  json values = json::object();
  for (const auto& [name, value] : parameters) {
    json v;
    if (!JSONOfValue(value, v)) {
      outMessage = VString(("the value of :" + name.ToUTF8() + " cannot be sent to the SQL server").c_str());
      return MakeSQLSError(kSQLSErr_Conversion);
    }
    values[name.ToUTF8()] = std::move(v);
  }
  std::string answer;
  if (!fClient.Request(json{{"request", "execute"}, {"sql", sql.ToUTF8()}, {"parameters", std::move(values)}}.dump(),
                       answer)) {
    fClient.Close();
    outMessage = VString("the connection to the SQL server was lost");
    return MakeSQLSError(kSQLSErr_Network);
  }
  return SQLResultOfAnswer(answer, outResult, outMessage);
}

void CSQLQzConnection::SetIdleTimeOut(sLONG milliseconds) {
  fIdleTimeOut = milliseconds < 0 ? 0 : milliseconds;
  fClient.SetTimeout(fIdleTimeOut);
}

std::unique_ptr<CSQLQzConnection> SQLQzConnector::Connect(const std::string& host, sLONG port, bool encrypted,
                                                          const std::string& trustFile, const VString& user,
                                                          const VString& password, sLONG timeoutMs,
                                                          VError& outError, VString& outMessage) {
  auto connection = std::make_unique<CSQLQzConnection>();
  outError = connection->fClient.Connect(host, port, encrypted, trustFile, outMessage, timeoutMs);
  if (outError != VE_OK) return nullptr;
  auto refuse = [&](VError err, const std::string& why) -> std::unique_ptr<CSQLQzConnection> {
    connection->fClient.Close();
    outError = err;
    outMessage = VString(why.c_str());
    return nullptr;
  };
  // One step of the login: its answer when it says ok; none (the connection closed) otherwise.
  auto step = [&](const json& message, json& reply) {
    std::string answer;
    if (!connection->fClient.Request(message.dump(), answer)) {
      refuse(MakeSQLSError(kSQLSErr_Network),
             "the SQL server at " + host + " port " + std::to_string(port) + " did not answer the login");
      return false;
    }
    reply = json::parse(answer, nullptr, false);
    if (reply.is_object() && WireIsTrue(reply, "ok")) return true;
    outError = reply.is_object() ? ErrorOfAnswer(reply, outMessage) : MakeSQLSError(kSQLSErr_Protocol);
    connection->fClient.Close();
    return false;
  };
  // The password is proved, never sent (SQLWire.h); only the application's own authentication
  // method, over TLS, is told it.
  const std::string name = user.ToUTF8(), clientNonce = Base64Text(RandomBytes(18));
  json reply;
  if (!step(json{{"request", "login"}, {"user", name}, {"client_nonce", clientNonce}}, reply)) return nullptr;
  std::string mechanism, nonce, saltText, salt;
  WireText(reply, "mechanism", mechanism);
  if (mechanism == "password") {
    if (!encrypted) return refuse(MakeSQLSError(kSQLSErr_Protocol), "the SQL server asks for the password over plain TCP");
    if (!step(json{{"request", "login"}, {"user", name}, {"password", password.ToUTF8()}}, reply)) return nullptr;
  } else {
    WireText(reply, "nonce", nonce);
    WireText(reply, "salt", saltText);
    const sLONG iterations = reply.contains("iterations") && reply["iterations"].is_number_integer()
                                 ? sLONG(reply["iterations"].get<sLONG8>())
                                 : 0;
    if (mechanism != "scram-sha-256" || nonce.compare(0, clientNonce.size(), clientNonce) != 0 ||
        nonce.size() <= clientNonce.size() || !Base64Bytes(saltText, salt) || salt.empty() ||
        iterations < VPasswordVerifier::kMinIterations || iterations > VPasswordVerifier::kMaxIterations)
      return refuse(MakeSQLSError(kSQLSErr_Protocol), "the SQL server's answer to the login is not one of ours");
    const VScramKeys keys = DeriveScramKeys(password.ToUTF8(), salt, iterations);
    const std::string message = name + ":" + nonce;
    if (!step(json{{"request", "login"},
                   {"user", name},
                   {"nonce", nonce},
                   {"proof", Base64Text(ScramClientProof(keys, message))}},
              reply))
      return nullptr;
    // The server proves in turn that it holds the user's verifier.
    std::string signatureText, signature;
    WireText(reply, "server_signature", signatureText);
    if (!Base64Bytes(signatureText, signature) ||
        !EqualBytesInConstantTime(signature, ScramSignature(keys.serverKey, message)))
      return refuse(MakeSQLSError(kSQLSErr_Authentication),
                    "the SQL server did not prove that it knows the user's password: it is not the application's");
  }
  connection->SetIdleTimeOut(0);
  outError = VE_OK;
  return connection;
}

}  // namespace nexa
