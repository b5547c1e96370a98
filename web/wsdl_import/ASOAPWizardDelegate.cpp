#include "web/wsdl_import/ASOAPWizardDelegate.h"

#include <strings.h>

#include <cctype>

#include "language/interpreter/VLegacyLanguage.h"
#include "platform/fundus/VString.h"

namespace {

// The command's name in the catalog; the English name when no catalog is loaded.
std::string ProxyCommand(int number) {
  nexa::VString name;
  GetCommandName(number, name);
  if (!name.IsEmpty()) return name.ToUTF8();
  switch (number) {
    case 219: return "Real array";
    case 221: return "Longint array";
    case 222: return "Text array";
    case 223: return "Boolean array";
    case 224: return "Date array";
    case 283: return "Declare integer";
    case 284: return "Declare text";
    case 285: return "Declare real";
    case 293: return "Declare string";
    case 301: return "Declare pointer";
    case 305: return "Declare boolean";
    case 306: return "Declare time";
    case 307: return "Declare date";
    case 604: return "Declare BLOB";
    case 720: return "DOM Parse XML variable";
    case 722: return "DOM CLOSE XML";
    case 731: return "DOM GET XML ELEMENT VALUE";
    case 777: return "Set web service parameter";
    case 778: return "Call web service";
    case 779: return "Get web service result";
    case 861: return "DOM Create XML Ref";
    case 864: return "DOM Find XML element";
    case 865: return "DOM Create XML element";
    case 868: return "DOM SET XML ELEMENT VALUE";
    default: return std::string();
  }
}

// Call modes, constants of the web services client group.
const char* ProxyCallMode(int mode) {
  switch (mode) {
    case 2: return "SOAP arguments as XML";
    case 3: return "SOAP answer as XML";
    case 4: return "SOAP arguments and answer as XML";
    default: return "SOAP arguments by client";
  }
}

bool ProxyEqual(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

int ProxyDeclaration(const std::string& type) {
  if (ProxyEqual(type, "boolean")) return 305;
  if (ProxyEqual(type, "int")) return 283;
  if (ProxyEqual(type, "time")) return 306;
  if (ProxyEqual(type, "float") || ProxyEqual(type, "double")) return 285;
  if (ProxyEqual(type, "date")) return 307;
  if (ProxyEqual(type, "base64Binary") || ProxyEqual(type, "AsXML")) return 604;
  return 284;
}

int ProxyArrayCommand(const std::string& type) {
  if (ProxyEqual(type, "ArrayOfBoolean")) return 223;
  if (ProxyEqual(type, "ArrayOfInt") || ProxyEqual(type, "ArrayOfTime")) return 221;
  if (ProxyEqual(type, "ArrayOfFloat")) return 219;
  if (ProxyEqual(type, "ArrayOfDate")) return 224;
  if (ProxyEqual(type, "ArrayOfString")) return 222;
  return 0;
}

std::string ProxyCall(int command, const std::vector<std::string>& arguments) {
  std::string line = ProxyCommand(command) + "(";
  for (size_t i = 0; i < arguments.size(); ++i) line += (i ? ";" : "") + arguments[i];
  return line + ")\n";
}

// A comment line keeps to its line: breaks and controls become spaces.
std::string ProxyCommentText(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text;
}

}  // namespace

bool ASOAPWizardDelegate::IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c < 0x80) return false;
  return true;
}

std::string ASOAPWizardDelegate::Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += static_cast<unsigned char>(c) < 32 ? ' ' : c;
  }
  return out + "\"";
}

bool ASOAPWizardDelegate::GenerateProxyMethod(const SOAPProxyRequest& request, std::string& text, std::string& error) {
  text.clear();
  for (const std::string* name : {&request.fMethodName, &request.fPrefix}) {
    if (IsIdentifier(*name)) continue;
    error = "\"" + ProxyCommentText(*name) +
            "\" cannot name a method or a variable: use letters, digits and \"_\", not beginning with a digit.";
    return false;
  }
  const std::string& prefix = request.fPrefix;
  const bool document = request.fStyle == 4;
  const size_t n = request.fRows.size();
  auto isOut = [](const SOAPProxyRow& row) { return ProxyEqual(row.fDirection, "out"); };
  auto isArray = [](const SOAPProxyRow& row) { return ProxyArrayCommand(row.fType) != 0; };
  auto isXML = [](const SOAPProxyRow& row) { return ProxyEqual(row.fType, "AsXML"); };
  size_t outCount = 0, firstOut = n;
  for (size_t i = 0; i < n; ++i)
    if (isOut(request.fRows[i])) {
      if (firstOut == n) firstOut = i;
      ++outCount;
    }
  const bool hasResultRow = firstOut != n && firstOut == n - 1;
  const bool resultIsArray = hasResultRow && isArray(request.fRows[firstOut]);

  text += "// \n// " + request.fMethodName + "\n// " + ProxyCommentText(request.fWSDLAddress) + "\n// \n";
  text += "// Proxy method of a web service, made by the Web Services wizard\n// " + std::string(64, '-') + "\n\n";

  for (size_t i = 0, j = 0; i < n; ++i) {
    const SOAPProxyRow& row = request.fRows[i];
    const std::string number = std::to_string(i + 1);
    if (!isOut(row)) {
      if (isArray(row))
        text += ProxyCommand(301) + "($" + number + ") // type " + ProxyCommand(ProxyArrayCommand(row.fType)) + "\n";
      else
        text += ProxyCommand(ProxyDeclaration(row.fType)) + "($" + number + ") \n";
      continue;
    }
    ++j;
    const bool result = hasResultRow && i == firstOut;
    const std::string variable = prefix + "ret" + std::to_string(j);
    if (!isArray(row)) {
      text += ProxyCommand(ProxyDeclaration(row.fType)) + (result ? "($0)\r" : "(" + variable + ")\r");
    } else {
      if (result) text += ProxyCommand(301) + "($0)\r";
      text += ProxyCommand(ProxyArrayCommand(row.fType)) + "(" + variable + ";0)\r";
    }
  }
  text += "\n";

  std::string action = Quoted(request.fSoapAction);
  if (request.fSoapAction.size() > 80) {
    text += "$soapAction:=" + action + "\r";
    action = "$soapAction";
  }
  if (document) {
    text += ProxyCall(293, {"16", "$root"}) + ProxyCall(293, {"16", "$subElem"}) + ProxyCall(284, {"$nameSpace"});
    std::string pieces;
    for (size_t at = 0; at < request.fNamespace.size() || at == 0; at += 80) {
      if (at) pieces += "+";
      pieces += Quoted(request.fNamespace.substr(at, 80));
      if (request.fNamespace.empty()) break;
    }
    text += "$nameSpace:=" + pieces + "\n";
    if (!request.fFirstInputElement.empty())
      text += "$root:=" + ProxyCall(861, {Quoted(request.fFirstInputElement), "$nameSpace"});
    for (size_t i = 0; i < n; ++i) {
      if (isOut(request.fRows[i])) continue;
      text += "\n$subElem:=" + ProxyCall(865, {"$root", Quoted(request.fRows[i].fName)});
      text += ProxyCall(868, {"$subElem", "$" + std::to_string(i + 1)});
    }
    text += "\n" + ProxyCall(777, {Quoted("XMLIn"), "$root"});
  } else {
    for (size_t i = 0; i < n; ++i) {
      const SOAPProxyRow& row = request.fRows[i];
      if (isOut(row)) continue;
      text += ProxyCommand(777) + "(" + Quoted(row.fName) + ";$" + std::to_string(i + 1) + (isArray(row) ? "->" : "");
      text += ProxyEqual(row.fType, "anyType") ? ";" + Quoted("anyType") + ")\r" : ")\r";
    }
  }
  text += "\n";

  int mode = 4;
  if (!document) {
    bool xmlIn = false, xmlOut = false;
    for (const SOAPProxyRow& row : request.fRows)
      if (isXML(row)) (isOut(row) ? xmlOut : xmlIn) = true;
    mode = xmlIn && xmlOut ? 4 : xmlIn ? 2 : xmlOut ? 3 : 1;
  }
  text += ProxyCommand(778) + "(" + Quoted(request.fMethodURL) + ";" + action + ";" + Quoted(request.fOperationName) +
          ";" + Quoted(request.fNamespace) + ";" + ProxyCallMode(mode) + ")\r\r";

  if (outCount) text += "If(OK=1)\r";
  if (document) {
    text += ProxyCall(604, {"$blob"}) + ProxyCall(293, {"16", "$resRoot"}) + ProxyCall(293, {"16", "$resSubElem"});
    text += ProxyCall(779, {"$blob", Quoted("XMLOut"), "*"}) + "$resRoot:=" + ProxyCall(720, {"$blob"});
    for (size_t i = 0, j = 0; i < n; ++i) {
      if (!isOut(request.fRows[i])) continue;
      ++j;
      const std::string target = hasResultRow && i == firstOut ? "$0" : prefix + "ret" + std::to_string(j);
      text += "\n$resSubElem:=" + ProxyCall(864, {"$resRoot", Quoted(request.fRows[i].fName)});
      text += ProxyCall(731, {"$resSubElem", target});
    }
    text += ProxyCall(722, {"$resRoot"}) + "\n";
  } else {
    for (size_t i = 0, j = 0; i < n; ++i) {
      const SOAPProxyRow& row = request.fRows[i];
      if (!isOut(row)) continue;
      ++j;
      const std::string variable = prefix + "ret" + std::to_string(j);
      const std::string target = isArray(row) ? variable : (hasResultRow && i == firstOut ? "$0" : variable);
      text += ProxyCommand(779) + "(" + target + ";" + Quoted(row.fName);
      text += i == n - 1 ? ";*) // the last result frees the answer\r" : ")\r";
    }
  }
  if (outCount) text += "End if\r";
  if (document) text += "\n" + ProxyCall(722, {"$root"}) + "\n";
  if (resultIsArray) text += "$0:=->" + prefix + "ret1\n";
  return true;
}
