#include "web/wsdl_import/ASOAPWizardDelegate.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "commands/MethodTextTransfer.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodList.h"
#include "design/VMethodPath.h"
#include "design/explorer/DesignEditorWindows.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/UTF8Cut.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundus/VString.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzOpenURL.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/VQzDialog.h"
#include "web/VQzHTTPClient.h"
#include "web/VWebSettings.h"
#include "web/wsdl_import/VXMLSchemaAnalyzer.h"
#include "web/wsdl_import/WSDLAnalyzer.h"

namespace {

// The command's name in the catalog; without a catalog loaded, the name the shipped one gives it.
std::string ProxyCommand(int number) {
  nexa::VString name;
  GetCommandName(number, name);
  if (!name.IsEmpty()) return name.ToUTF8();
  switch (number) {
    case 12: return "Substring";
    case 15: return "Position";
    case 34: return "Not";
    case 274: return "Size of array";
    case 723: return "First XML child";
    case 724: return "Next XML sibling";
    case 896: return "Base64 decode";
    case 911: return "Append to array";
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
    case 720: return "Parse XML variable";
    case 722: return "Close XML document";
    case 731: return "Get XML element value";
    case 777: return "Set web service parameter";
    case 778: return "Call web service";
    case 779: return "Get web service result";
    case 861: return "Create XML document";
    case 864: return "Find XML element";
    case 865: return "Create XML element";
    case 868: return "Set XML element value";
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

// The XML Schema's whole numbers, of every width and sign.
bool IsWholeNumberType(const std::string& type) {
  for (const char* name : {"int", "integer", "long", "short", "byte", "unsignedInt", "unsignedLong", "unsignedShort",
                           "unsignedByte", "positiveInteger", "negativeInteger", "nonNegativeInteger",
                           "nonPositiveInteger"})
    if (ProxyEqual(type, name)) return true;
  return false;
}

int ProxyDeclaration(const std::string& type) {
  if (ProxyEqual(type, "boolean")) return 305;
  if (IsWholeNumberType(type)) return 283;
  if (ProxyEqual(type, "time")) return 306;
  if (ProxyEqual(type, "float") || ProxyEqual(type, "double") || ProxyEqual(type, "decimal")) return 285;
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

std::string ProxyCommentText(std::string text);

// The scalar type of an array row's items.
std::string ArrayItemType(const std::string& arrayType) {
  if (ProxyEqual(arrayType, "ArrayOfInt")) return "int";
  if (ProxyEqual(arrayType, "ArrayOfTime")) return "int";
  if (ProxyEqual(arrayType, "ArrayOfBoolean")) return "boolean";
  if (ProxyEqual(arrayType, "ArrayOfFloat")) return "float";
  if (ProxyEqual(arrayType, "ArrayOfDate")) return "date";
  return "string";
}

// The lines that read one value of a document-style answer: its element is found from the
// answer's root by the local names of its path, whatever prefix the service gives them (most
// toolkits write "tns:"), then read into the target; an array row (itemDeclaration its items'
// declaration) takes every element of the path's last name.
std::string DocumentResultText(const std::string& path, const std::string& target, int itemDeclaration,
                               const std::string& item) {
  const bool array = itemDeclaration != 0;
  std::string parent = path, last;
  if (array) {
    const size_t slash = path.rfind('/');
    parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    last = path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  const std::string local = ProxyCommand(12) + "($resName;" + ProxyCommand(15) + "(\":\";$resName)+1)";
  std::string text = "\n// " + ProxyCommentText(path) + "\n";
  text += "$resPath:=" + ASOAPWizardDelegate::Quoted(parent) + "\n$resSubElem:=$resRoot\n$resFound:=True\n";
  text += "While ($resFound & ($resPath#\"\"))\n";
  text += "$resPath:=" + ProxyCommand(12) + "($resPath;2)\n";
  text += "$resAt:=" + ProxyCommand(15) + "(\"/\";$resPath+\"/\")\n";
  text += "$resWanted:=" + ProxyCommand(12) + "($resPath;1;$resAt-1)\n";
  text += "$resPath:=" + ProxyCommand(12) + "($resPath;$resAt)\n";
  text += "$resChild:=" + ProxyCommand(723) + "($resSubElem;$resName)\n$resFound:=False\n";
  text += "While ((OK=1) & " + ProxyCommand(34) + "($resFound))\n";
  text += "If (" + local + "=$resWanted)\n$resFound:=True\n$resSubElem:=$resChild\nElse\n";
  text += "$resChild:=" + ProxyCommand(724) + "($resChild;$resName)\nEnd if\nEnd while\nEnd while\n";
  if (!array) return text + "If ($resFound)\n" + ProxyCall(731, {"$resSubElem", target}) + "End if\n";
  text += ProxyCommand(itemDeclaration) + "(" + item + ")\n";
  text += "If ($resFound)\n$resChild:=" + ProxyCommand(723) + "($resSubElem;$resName)\nWhile (OK=1)\n";
  text += "If (" + local + "=" + ASOAPWizardDelegate::Quoted(last) + ")\n";
  text += ProxyCall(731, {"$resChild", item}) + ProxyCall(911, {target, item}) + "End if\n";
  text += "$resChild:=" + ProxyCommand(724) + "($resChild;$resName)\nEnd while\nEnd if\n";
  return text;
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
    // Pieces of at most 80 bytes, each of whole characters: joined again they give the namespace.
    for (size_t at = 0, n = 0; at < request.fNamespace.size() || at == 0; at += n) {
      n = nexa::UTF8CutLength(std::string_view(request.fNamespace).substr(at), 80);
      if (at) pieces += "+";
      pieces += Quoted(request.fNamespace.substr(at, n));
      if (n == 0) break;
    }
    text += "$nameSpace:=" + pieces + "\n";
    if (!request.fFirstInputElement.empty())
      text += "$root:=" + ProxyCall(861, {Quoted(request.fFirstInputElement), "$nameSpace"});
    for (size_t i = 0; i < n; ++i) {
      if (isOut(request.fRows[i])) continue;
      const std::string parameter = "$" + std::to_string(i + 1);
      if (isArray(request.fRows[i])) {
        // One element for each item of the array pointed to.
        text += "\nFor($item;1;" + ProxyCommand(274) + "(" + parameter + "->))\n";
        text += "$subElem:=" + ProxyCall(865, {"$root", Quoted(request.fRows[i].fName)});
        text += ProxyCall(868, {"$subElem", parameter + "->{$item}"}) + "End for\n";
        continue;
      }
      text += "\n$subElem:=" + ProxyCall(865, {"$root", Quoted(request.fRows[i].fName)});
      text += ProxyCall(868, {"$subElem", parameter});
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

  // Each result row (i among all rows, j among the results) and the variable it is read into: the
  // method's result for the first one when it has one and it is no array.
  auto forEachResult = [&](auto read) {
    for (size_t i = 0, j = 0; i < n; ++i) {
      const SOAPProxyRow& row = request.fRows[i];
      if (!isOut(row)) continue;
      ++j;
      const std::string variable = prefix + "ret" + std::to_string(j);
      read(i, j, row, isArray(row) ? variable : (hasResultRow && i == firstOut ? "$0" : variable));
    }
  };
  if (outCount) text += "If(OK=1)\r";
  if (document) {
    text += ProxyCall(604, {"$blob"}) + ProxyCall(293, {"16", "$resRoot"}) + ProxyCall(293, {"16", "$resSubElem"});
    text += ProxyCall(779, {"$blob", Quoted("XMLOut"), "*"}) + "$resRoot:=" + ProxyCall(720, {"$blob"});
    forEachResult([&](size_t, size_t j, const SOAPProxyRow& row, const std::string& target) {
      text += DocumentResultText(row.fName, target, isArray(row) ? ProxyDeclaration(ArrayItemType(row.fType)) : 0,
                                 "$resItem" + std::to_string(j));
    });
    text += ProxyCall(722, {"$resRoot"}) + "\n";
  } else {
    for (const SOAPProxyRow& row : request.fRows)
      if (isOut(row) && ProxyEqual(row.fType, "base64Binary")) {
        text += ProxyCall(284, {"$resText"});
        break;
      }
    forEachResult([&](size_t i, size_t, const SOAPProxyRow& row, const std::string& target) {
      // A base64Binary result is read as its text, whatever type the answer names, and decoded.
      const bool binary = ProxyEqual(row.fType, "base64Binary");
      text += ProxyCommand(779) + "(" + (binary ? "$resText" : target) + ";" + Quoted(row.fName);
      text += i == n - 1 ? ";*) // the last result frees the answer\r" : ")\r";
      if (binary) text += ProxyCall(896, {"$resText", target});
    });
  }
  if (outCount) text += "End if\r";
  if (document) text += "\n" + ProxyCall(722, {"$root"}) + "\n";
  if (resultIsArray) text += "$0:=->" + prefix + "ret1\n";
  return true;
}

// --- the wizard's window ----------------------------------------------------------------------

namespace {

using nexa::sLONG;
using nexa::VString;

VQzDialog* gSoapWizard = nullptr;                  // the open wizard's dialog
ASOAPWizardDelegate* gSoapWizardDelegate = nullptr;  // kept with its history until the program quits

constexpr size_t kHistorySize = 15;
constexpr size_t kMethodNameLength = 31;
constexpr sLONG kServiceIcon = 1306, kDocumentIcon = 698, kRPCIcon = 502;
constexpr sLONG kProgressStrings = 1110;
constexpr nexa::sWORD kErrUnknownHost = -10021;
constexpr int kErrFileUnreadable = -10001;

const char* const kTypes[] = {"string", "int", "boolean", "float", "double", "date", "time", "base64Binary",
                              "anyType", "AsXML", "ArrayOfString", "ArrayOfInt", "ArrayOfBoolean", "ArrayOfFloat",
                              "ArrayOfDate"};

// The wizard's messages; list 1110 names the steps and may be localized.
VString WizardText(sLONG list, sLONG entry) {
  VString text;
  if (list == kProgressStrings && LookupIndexedString(text, list, entry)) return text;
  struct Entry {
    sLONG list, entry;
    const char* text;
  };
  static const Entry kTexts[] = {
      {1110, 20, "Starting the analysis..."},
      {1110, 21, "Opening the file..."},
      {1110, 22, "Downloading the WSDL document..."},
      {1110, 23, "Writing the method..."},
      {1110, 24, "Reading the file..."},
      {1110, 25, "Analysing the WSDL document..."},
      {94, 5, "The WSDL document could not be downloaded."},
      {94, 9, "This document is no WSDL description of web services."},
      {94, 10, "The server of this address could not be found."},
      {94, 16, "Give the method to create a name."},
      {94, 17, "Choose a web service, then one of its operations."},
      {94, 18, "No documentation is available for this operation."},
      {90, 99, "The file could not be opened."},
      {90, 100, "The document has moved to: "},
  };
  for (const Entry& e : kTexts)
    if (e.list == list && e.entry == entry) return VString(e.text);
  return text;
}

sLONG ProgressEntry(int kind) {
  static const sLONG kEntries[] = {0, 20, 22, 23, 25, 21, 24};
  return kind >= 1 && kind <= 6 ? kEntries[kind] : 0;
}

nexa::VRefPtr<VDataSource_variable> DialogArray(VQzDialog* dialog, const char* name) {
  return nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
}

// The text array's elements 1 and up.
std::vector<std::string> ReadTextArray(VQzDialog* dialog, const char* name) {
  auto variable = DialogArray(dialog, name);
  VDataSource_array array(variable.Get());
  std::vector<std::string> out;
  for (sLONG i = 1; i <= array.GetCount(); ++i) {
    VString text;
    array.GetTextElement(i, text);
    out.push_back(text.ToUTF8());
  }
  return out;
}

// Replaces the text array's elements 1 and up, element 0 shown; `selected` 0 selects none.
void WriteTextArray(VQzDialog* dialog, const char* name, const std::vector<std::string>& elements, sLONG selected,
                    const std::string* shown = nullptr) {
  auto variable = DialogArray(dialog, name);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const std::string& element : elements) array.AppendText(VString(element.c_str()));
  if (shown) array.SetTextElement(0, VString(shown->c_str()));
  array.SetSelectedElement(nexa::sWORD(std::clamp<sLONG>(selected, 0, sLONG(elements.size()))));
}

std::string ArrayElement(VQzDialog* dialog, const char* name, sLONG n) {
  auto variable = DialogArray(dialog, name);
  VDataSource_array array(variable.Get());
  VString text;
  if (n >= 0 && n <= array.GetCount()) array.GetTextElement(n, text);
  return text.ToUTF8();
}

sLONG SelectedElement(VQzDialog* dialog, const char* name) {
  auto variable = DialogArray(dialog, name);
  return VDataSource_array(variable.Get()).GetSelectedElement();
}

void SetArrayElement(VQzDialog* dialog, const char* name, sLONG n, const std::string& text) {
  auto variable = DialogArray(dialog, name);
  VDataSource_array array(variable.Get());
  array.SetTextElement(n, VString(text.c_str()));
}

std::string TextOf(VQzDialog* dialog, const char* name) {
  VString text;
  dialog->GetTextVariable(VString(name), text);
  return text.ToUTF8();
}

void SetText(VQzDialog* dialog, const char* name, const std::string& text) {
  dialog->SetTextVariable(VString(name), VString(text.c_str()));
}

void Enable(VQzDialog* dialog, const char* name, bool enabled) { dialog->SetObjectEnabled(VString(name), false, enabled); }
void Show(VQzDialog* dialog, const char* name, bool shown) { dialog->SetObjectVisible(VString(name), false, shown); }

void Alert(const VString& text) { ShowAlert(text, 0); }

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The download's progress on the wizard's thermometer (the exchange's position is no percentage).
void WizardDownloadProgress(void* userData, sLONG kind, sLONG) {
  if (kind != 3 || !gSoapWizardDelegate) return;
  gSoapWizardDelegate->ShowProgress(static_cast<VQzDialog*>(userData), 2, 30);
}

}  // namespace

sLONG CreateProjectMethod(VQzDatabase& database, const VString& name, const VString& text) {
  VMethodList* list = database.GetMethodList();
  CPseudoResManager* manager = database.GetPseudoResourceManager();
  CPseudoResContainer* container = manager ? manager->GetMainContainer() : nullptr;
  if (!list || !container || list->FindIdByName(name) != 0) return 0;
  std::vector<sLONG> ids = container->GetResourceIDs(kResType_MethodCode);
  const sLONG id = ids.empty() ? 1 : *std::max_element(ids.begin(), ids.end()) + 1;
  VResolvedCode code;
  code.kind = VMethodPath::kProjectMethod;
  code.codeID = id;
  VMethodPath path;
  path.FromText(name);
  if (ImportMethodText(database, path, code, text) != 0) return 0;
  if (!list->AddMethod(id, name)) {
    database.DeleteMethodResources(id);
    return 0;
  }
  return id;
}

ASOAPWizardDelegate::ASOAPWizardDelegate(VQzDatabase* database, std::string prefix)
    : fDatabase(database), fPrefix(std::move(prefix)) {}

ASOAPWizardDelegate::~ASOAPWizardDelegate() = default;

void ASOAPWizardDelegate::RememberAddress(std::vector<std::string>& history, const std::string& address) {
  if (address.empty() || std::find(history.begin(), history.end(), address) != history.end()) return;
  if (history.size() >= kHistorySize) history.erase(history.begin());
  history.push_back(address);
}

void ASOAPWizardDelegate::FillServicesList(const WSDL_Definition& definition, VTree& list) {
  list.RemoveAllItems(true, false, true, false, 1);
  sLONG ref = 0;
  for (const auto& service : definition.fServices) {
    list.AppendItem(VString(service->fName.c_str()), ++ref);
    VTreeItem* item = list.GetItemAt(list.GetItemCount());
    item->SetIconRef(kServiceIcon, false);
    item->SetCollapsed(false);
    // One row per operation name: the same operation offered through two ports shows once.
    std::vector<std::pair<std::string, int>> operations;
    for (const auto& entry : service->fOperationInfos) {
      const std::string name = entry->GetOperationName();
      if (std::none_of(operations.begin(), operations.end(), [&](const auto& o) { return o.first == name; }))
        operations.emplace_back(name, entry->GetStyle());
    }
    std::sort(operations.begin(), operations.end());
    auto sub = nexa::VRefPtr<VTree>::Adopt(new VTree);
    for (const auto& [name, style] : operations) {
      sub->AppendItem(VString(name.c_str()), ++ref);
      sub->GetItemAt(sub->GetItemCount())->SetIconRef(style >= 1 && style <= 5 ? kDocumentIcon : kRPCIcon, false);
    }
    item->SetSubList(sub.Get());
  }
  list.DataChanged();
}

void ASOAPWizardDelegate::AddParameterRows(const WSDL_Definition& definition, const WSDL_OperationInfo& entry,
                                           const WSDL_ArgumentInfo& argument, const char* direction,
                                           std::vector<SOAPProxyRow>& rows) {
  if (entry.GetStyle() == 4 && definition.fSchemaAnalyzer && !argument.fElement.empty()) {
    std::vector<WSDL_ArgumentInfo> leaves;
    definition.fSchemaAnalyzer->ExpandElement(argument.fElement, leaves);
    for (const WSDL_ArgumentInfo& leaf : leaves) {
      std::string type = WSDLWithoutPrefix(leaf.fType);
      // A repeated leaf of a kind an array holds is an array; any other stays one value.
      if (leaf.fRepeated) {
        if (IsWholeNumberType(type)) type = "ArrayOfInt";
        else if (ProxyEqual(type, "string")) type = "ArrayOfString";
        else if (ProxyEqual(type, "boolean")) type = "ArrayOfBoolean";
        else if (ProxyEqual(type, "float") || ProxyEqual(type, "double") || ProxyEqual(type, "decimal")) type = "ArrayOfFloat";
        else if (ProxyEqual(type, "date")) type = "ArrayOfDate";
      }
      rows.push_back({leaf.fName, type, direction});
    }
    return;
  }
  rows.push_back({argument.fName, argument.fType, direction});
}

void ASOAPWizardDelegate::DialogCreated(VQzDialog* dialog) {
  Enable(dialog, "bCreateUse", false);
  WriteTextArray(dialog, "vSoapURL", {}, 0);
}

void ASOAPWizardDelegate::DialogOpened(VQzDialog* dialog) {
  WriteRows(dialog, {}, 0);
  fServices = nexa::VRefPtr<VTree>::Adopt(new VTree);
  dialog->SetLongVariable(VString("hlSoapWebServiceDetails"), fServices->GetListRef());
  dialog->BringToFront();
  if (fHistory.empty()) fHistory.emplace_back();
  const std::vector<std::string> recentFirst(fHistory.rbegin(), fHistory.rend());
  WriteTextArray(dialog, "vSoapURL", recentFirst, 1, &recentFirst.front());
  std::vector<std::string> types(std::begin(kTypes), std::end(kTypes));
  WriteTextArray(dialog, "vSoapParamType", types, 0);
  dialog->SetLongVariable(VString("rbSoapWSDL"), 1);
  dialog->SetLongVariable(VString("rbSoapManual"), 0);
  ClearMethodFields(dialog);
  dialog->SetTextVariable(VString("saSoapMethoddetails"), WizardText(94, 17));
  Enable(dialog, "bCreateUse", false);
  Enable(dialog, "bDelete", false);
  dialog->SetObjectVisible(VString("Stat_@"), false, false);
  dialog->MarkVariablesChanged();
}

void ASOAPWizardDelegate::DialogClosing(VQzDialog*) {
  fCurrentOperation = nullptr;
  fAnalyzer.reset();
}

void ASOAPWizardDelegate::DialogClosed(VQzDialog* dialog) {
  if (gSoapWizard != dialog) return;
  gSoapWizard = nullptr;
  dialog->Release();
}

void ASOAPWizardDelegate::ShowProgress(VQzDialog* dialog, int kind, int percent) {
  if (!dialog) return;
  if (percent <= 100 && dialog->IsObjectVisible(VString("Stat_vThermometer"), true))
    dialog->SetLongVariable(VString("Stat_vThermometer"), percent);
  const sLONG entry = ProgressEntry(kind);
  if (entry && dialog->IsObjectVisible(VString("Stat_vStatus"), true))
    dialog->SetTextVariable(VString("Stat_vStatus"), WizardText(kProgressStrings, entry));
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
}

void ASOAPWizardDelegate::ClearMethodFields(VQzDialog* dialog) {
  for (const char* name : {"vSoapMethodName", "vSoapMethodURL", "vSoapSoapAction", "vSoapNameSpace"})
    SetText(dialog, name, std::string());
}

void ASOAPWizardDelegate::ReadRows(VQzDialog* dialog, std::vector<SOAPProxyRow>& rows) {
  const std::vector<std::string> names = ReadTextArray(dialog, "hlSoapParamNameList");
  const std::vector<std::string> types = ReadTextArray(dialog, "hlSoapParamTypeList");
  const std::vector<std::string> directions = ReadTextArray(dialog, "hlSoapParamInOutList");
  rows.clear();
  for (size_t i = 0; i < names.size(); ++i)
    rows.push_back({names[i], i < types.size() ? types[i] : std::string(), i < directions.size() ? directions[i] : "in"});
}

void ASOAPWizardDelegate::WriteRows(VQzDialog* dialog, const std::vector<SOAPProxyRow>& rows, sLONG selected) {
  std::vector<std::string> names, types, directions;
  for (const SOAPProxyRow& row : rows) {
    names.push_back(row.fName);
    types.push_back(row.fType);
    directions.push_back(row.fDirection);
  }
  WriteTextArray(dialog, "hlSoapParamNameList", names, selected);
  WriteTextArray(dialog, "hlSoapParamTypeList", types, selected);
  WriteTextArray(dialog, "hlSoapParamInOutList", directions, selected);
}

void ASOAPWizardDelegate::ShowAnalysisError(VQzDialog* dialog, int error, bool fromFile) {
  ShowProgress(dialog, 0, 100);
  const VString message = error == kErrUnknownHost ? WizardText(94, 10) : fromFile ? WizardText(90, 99) : WizardText(94, 5);
  dialog->SetTextVariable(VString("saSoapMethoddetails"), message);
  if (fServices) {
    fServices->RemoveAllItems(true, false, true, false, 1);
    fServices->DataChanged();
  }
  Alert(message);
}

void ASOAPWizardDelegate::AnalyzeAddress(VQzDialog* dialog, const std::string& address) {
  fBusy = true;
  Show(dialog, "vSoapURL", false);
  dialog->SetObjectVisible(VString("Stat_@"), false, true);
  ShowProgress(dialog, 1, 0);
  fCurrentAddress = address;
  if (!address.empty()) {
    RememberAddress(fHistory, address);
    const std::vector<std::string> recentFirst(fHistory.rbegin(), fHistory.rend());
    WriteTextArray(dialog, "vSoapURL", recentFirst, 0, &address);
  }
  ShowProgress(dialog, 0, 5);
  fCurrentOperation = nullptr;
  fAnalyzer.reset();

  std::string bytes;
  int error = 0;
  const bool fromFile = address.rfind("file://", 0) == 0;
  bool analyse = true;
  if (nexa::VEventMgr::IsShiftKeyDown()) {
    // With Shift the document is shown by the desktop's program for it, not read. A file goes
    // as its whole address, so that no path reaches the opener as one of its options.
    OpenURL(address);
    ShowProgress(dialog, 0, 100);
    dialog->SetObjectVisible(VString("Stat_@"), false, false);
    Show(dialog, "vSoapURL", true);
    fBusy = false;
    dialog->MarkVariablesChanged();
    return;
  }
  if (fromFile) {
    ShowProgress(dialog, 5, 15);
    if (!ReadWholeFile(address.substr(7), bytes)) {
      error = kErrFileUnreadable;
    } else {
      ShowProgress(dialog, 6, 40);
    }
  } else {
    auto client = nexa::VRefPtr<VQzHTTPClient>::Adopt(new VQzHTTPClient);
    client->SetProgressCallback(WizardDownloadProgress, dialog);
    // A redirection is told to the user, who decides whether the new address is to be read.
    client->SetOption(kHTTPOption_FollowRedirects, 0);
    ShowProgress(dialog, 2, 15);
    if (!client->PrepareRequest(address, false, false)) {
      error = kErrUnknownHost;
    } else if (const nexa::sWORD sent = client->Send(1); sent != 0) {
      error = sent;
    } else if (client->GetStatusCode() == 200) {
      bytes = client->GetResponseBody();
      ShowProgress(dialog, 0, 40);
    } else {
      analyse = false;
      ShowProgress(dialog, 0, 100);
      const sLONG status = client->GetStatusCode();
      std::string location;
      if (status >= 301 && status <= 399) {
        if (client->GetResponseHeaderValue("Location", location))
          Alert(WizardText(90, 100).AppendString(VString(location.c_str())));
      } else if (status != 0) {
        Alert(VString(client->GetStatusLine().c_str()));
      }
    }
  }
  if (error != 0) {
    ShowAnalysisError(dialog, error, fromFile);
  } else if (analyse) {
    const auto at = std::find(fHistory.rbegin(), fHistory.rend(), address);
    SetArrayElement(dialog, "vSoapURL", 0, address);
    auto url = DialogArray(dialog, "vSoapURL");
    VDataSource_array(url.Get()).SetSelectedElement(at == fHistory.rend() ? 0 : nexa::sWORD(at - fHistory.rbegin() + 1));
    fAnalyzer = std::make_unique<WSDLAnalyzer>();
    fAnalyzer->SetDocumentData(bytes);
    ShowProgress(dialog, 4, 50);
    fAnalyzer->Parse();
    ShowProgress(dialog, 0, 99);
    WSDL_Definition* definition = fAnalyzer->GetDefinition();
    if (fAnalyzer->GetErrorCode() != 0 || !definition || definition->fServices.empty()) {
      ShowProgress(dialog, 0, 100);
      if (fServices) {
        fServices->RemoveAllItems(true, false, true, false, 1);
        fServices->DataChanged();
      }
      Alert(WizardText(94, 9));
    } else {
      ShowProgress(dialog, 0, 100);
      if (!fServices) fServices = nexa::VRefPtr<VTree>::Adopt(new VTree);
      FillServicesList(*definition, *fServices);
      dialog->SetLongVariable(VString("hlSoapWebServiceDetails"), fServices->GetListRef());
      SetText(dialog, "saSoapMethoddetails", std::string());
    }
  }
  ShowProgress(dialog, 0, 100);
  dialog->SetObjectVisible(VString("Stat_@"), false, false);
  Show(dialog, "vSoapURL", true);
  fBusy = false;
  dialog->MarkVariablesChanged();
}

void ASOAPWizardDelegate::SelectionChanged(VQzDialog* dialog) {
  if (!fAnalyzer || !fAnalyzer->GetDefinition() || !fServices) return;
  const WSDL_Definition& definition = *fAnalyzer->GetDefinition();
  auto selected = nexa::VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(fServices.Get(), dialog->GetRecord()));
  if (!selected) return;
  const std::string text = selected->GetTextRef().ToUTF8();
  if (selected->GetParentTree() != fServices.Get()) {
    fCurrentOperation = definition.FindOperationInfo(text);
    if (!fCurrentOperation) return;
    fCurrentOperationName = text;
    SetText(dialog, "vSoapMethodName", fPrefix + text);
    if (!fCurrentOperation->GetLocation().empty()) SetText(dialog, "vSoapMethodURL", fCurrentOperation->GetLocation());
    if (!fCurrentOperation->GetSoapAction().empty()) SetText(dialog, "vSoapSoapAction", fCurrentOperation->GetSoapAction());
    std::string ns = fCurrentOperation->GetNamespace();
    if (ns.empty() && definition.fSchemaAnalyzer) ns = definition.fSchemaAnalyzer->GetTargetNamespace();
    if (!ns.empty()) SetText(dialog, "vSoapNameSpace", ns);
    std::string documentation = fCurrentOperation->fDocumentation;
    if (documentation.empty()) documentation = fCurrentOperation->GetDocumentation();
    dialog->SetTextVariable(VString("saSoapMethoddetails"),
                            documentation.empty() ? WizardText(94, 18) : VString(documentation.c_str()));
    Enable(dialog, "bCreateUse", true);
    std::vector<SOAPProxyRow> rows;
    for (const WSDL_ArgumentInfo& argument : fCurrentOperation->fInputs)
      AddParameterRows(definition, *fCurrentOperation, argument, "in", rows);
    for (const WSDL_ArgumentInfo& argument : fCurrentOperation->fOutputs)
      AddParameterRows(definition, *fCurrentOperation, argument, "out", rows);
    WriteRows(dialog, rows, sLONG(rows.size()));
    Enable(dialog, "bDelete", !fCurrentOperation->fInputs.empty() || !fCurrentOperation->fOutputs.empty());
  } else {
    fCurrentOperation = nullptr;
    Enable(dialog, "bCreateUse", false);
    std::string documentation;
    for (const auto& service : definition.fServices)
      if (strcasecmp(service->fName.c_str(), text.c_str()) == 0) {
        documentation = service->fDocumentation;
        break;
      }
    dialog->SetTextVariable(VString("saSoapMethoddetails"),
                            documentation.empty() ? WizardText(94, 17) : VString(documentation.c_str()));
    WriteRows(dialog, {}, 0);
    ClearMethodFields(dialog);
  }
  dialog->MarkVariablesChanged();
}

void ASOAPWizardDelegate::RowClicked(VQzDialog* dialog) {
  const sLONG row = SelectedElement(dialog, "hlSoapParamNameList");
  for (const char* pattern : {"vSoapParam@", "Prop@"}) dialog->SetObjectEnabled(VString(pattern), false, row > 0);
  Enable(dialog, "bDelete", row > 0);
  if (row <= 0) return;
  SetText(dialog, "vSoapParamName", ArrayElement(dialog, "hlSoapParamNameList", row));
  SetArrayElement(dialog, "vSoapParamType", 0, ArrayElement(dialog, "hlSoapParamTypeList", row));
  const bool in = ArrayElement(dialog, "hlSoapParamInOutList", row) == "in";
  dialog->SetLongVariable(VString("vSoapParamIn"), in ? 1 : 0);
  dialog->SetLongVariable(VString("vSoapParamOut"), in ? 0 : 1);
}

void ASOAPWizardDelegate::Browse(VQzDialog* dialog) {
  std::vector<nexa::VFilePath> chosen;
  nexa::VFilePath folder;
  if (fDatabase) folder = nexa::VFilePath(VString(fDatabase->GetStructureFilePath().parent_path().string().c_str())).ToFolder();
  if (!ShowFileDialog(folder, VString(), VString("wsdl"), VString(), 0, chosen, 0) || chosen.empty()) return;
  AnalyzeAddress(dialog, "file://" + chosen.front().GetPath().ToUTF8());
}

void ASOAPWizardDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  const std::string clicked = name.ToUTF8();
  std::vector<SOAPProxyRow> rows;
  const sLONG row = SelectedElement(dialog, "hlSoapParamNameList");
  if (clicked == "bCancel") {
    Enable(dialog, "bCreateUse", false);
    dialog->Accept();
  } else if (clicked == "bCreateUse") {
    CreateMethod(dialog);
  } else if (clicked == "bSoapDiscover") {
    const std::string address = ArrayElement(dialog, "vSoapURL", 0);
    if (!address.empty()) AnalyzeAddress(dialog, address);
  } else if (clicked == "vSoapURL") {
    // A choice in the history becomes the address shown.
    if (const sLONG chosen = SelectedElement(dialog, "vSoapURL"); chosen > 0)
      SetArrayElement(dialog, "vSoapURL", 0, ArrayElement(dialog, "vSoapURL", chosen));
  } else if (clicked == "bBrowse") {
    Browse(dialog);
  } else if (clicked == "hlSoapWebServiceDetails") {
    for (const char* pattern : {"vSoapParam@", "Prop@"}) dialog->SetObjectEnabled(VString(pattern), false, false);
    SelectionChanged(dialog);
  } else if (clicked == "hlSoapParamNameList" || clicked == "hlSoapParamTypeList" || clicked == "hlSoapParamInOutList" ||
             clicked == "hlSoapParamList") {
    RowClicked(dialog);
  } else if (clicked == "bNew") {
    ReadRows(dialog, rows);
    rows.push_back({"new_arg", "string", "in"});
    WriteRows(dialog, rows, sLONG(rows.size()));
    SetText(dialog, "vSoapParamName", "new_arg");
    SetArrayElement(dialog, "vSoapParamType", 0, "string");
    dialog->SetLongVariable(VString("vSoapParamIn"), 1);
    dialog->SetLongVariable(VString("vSoapParamOut"), 0);
    Enable(dialog, "bDelete", true);
  } else if (clicked == "vSoapParamName" || clicked == "vSoapParamType" || clicked == "vSoapParamIn" ||
             clicked == "vSoapParamOut") {
    ReadRows(dialog, rows);
    if (row <= 0 || row > sLONG(rows.size())) return;
    SOAPProxyRow& edited = rows[size_t(row - 1)];
    if (clicked == "vSoapParamName") {
      edited.fName = TextOf(dialog, "vSoapParamName");
    } else if (clicked == "vSoapParamType") {
      // The pop-up's choice is the value it shows.
      if (const sLONG chosen = SelectedElement(dialog, "vSoapParamType"); chosen > 0)
        SetArrayElement(dialog, "vSoapParamType", 0, ArrayElement(dialog, "vSoapParamType", chosen));
      edited.fType = ArrayElement(dialog, "vSoapParamType", 0);
    } else {
      const bool out = clicked == "vSoapParamOut";
      dialog->SetLongVariable(VString("vSoapParamIn"), out ? 0 : 1);
      dialog->SetLongVariable(VString("vSoapParamOut"), out ? 1 : 0);
      edited.fDirection = out ? "out" : "in";
    }
    WriteRows(dialog, rows, row);
  } else if (clicked == "bDelete") {
    ReadRows(dialog, rows);
    if (row <= 0 || row > sLONG(rows.size())) return;
    rows.erase(rows.begin() + (row - 1));
    WriteRows(dialog, rows, 0);
    if (rows.empty()) Enable(dialog, "bDelete", false);
    SetText(dialog, "vSoapParamName", std::string());
  }
  dialog->MarkVariablesChanged();
}

void ASOAPWizardDelegate::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent*) {
  if (!object) return;
  VString name;
  object->GetName(name);
  // The wizard's window stays open: its clicks come as mouse events, not as hits of a modal loop.
  ObjectClicked(dialog, 0, name);
}

void ASOAPWizardDelegate::ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) {
  if (!object) return;
  VString name;
  object->GetName(name);
  if (name.EqualToString(VString("hlSoapParamList"))) RowClicked(dialog);
}

void ASOAPWizardDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  if (!object) return;
  VString name;
  object->GetName(name);
  if (name.EqualToString(VString("vSoapParamName"))) ObjectClicked(dialog, 0, name);
}

sLONG ASOAPWizardDelegate::CreateMethod(VQzDialog* dialog) {
  SOAPProxyRequest request;
  request.fMethodName = TextOf(dialog, "vSoapMethodName");
  if (request.fMethodName.empty()) {
    Alert(WizardText(94, 16));
    return 0;
  }
  request.fMethodName.resize(nexa::UTF8CutLength(request.fMethodName, kMethodNameLength));
  ReadRows(dialog, request.fRows);
  request.fWSDLAddress = fCurrentAddress;
  request.fSoapAction = TextOf(dialog, "vSoapSoapAction");
  request.fNamespace = TextOf(dialog, "vSoapNameSpace");
  request.fMethodURL = TextOf(dialog, "vSoapMethodURL");
  request.fOperationName = fCurrentOperationName;
  request.fPrefix = fPrefix;
  if (fCurrentOperation) {
    request.fStyle = fCurrentOperation->GetStyle();
    if (!fCurrentOperation->fInputs.empty()) request.fFirstInputElement = fCurrentOperation->fInputs.front().fElement;
  }
  ShowProgress(dialog, 3, 0);
  std::string text, error;
  if (!GenerateProxyMethod(request, text, error)) {
    ShowProgress(dialog, 0, 100);
    Alert(VString(error.c_str()));
    return 0;
  }
  const VString name(request.fMethodName.c_str());
  const sLONG id = fDatabase ? CreateProjectMethod(*fDatabase, name, VString(text.c_str())) : 0;
  ShowProgress(dialog, 0, 100);
  if (id == 0) {
    Alert(VString(("The method " + request.fMethodName + " could not be created: a method has that name, or its text was refused.").c_str()));
    return 0;
  }
  // A designer who started the wizard from a terminal sees there what it made; the method shows
  // in its editor.
  std::printf("Method %s created\n", request.fMethodName.c_str());
  std::fflush(stdout);
  auto descriptor = nexa::VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(fDatabase, name, id));
  OpenCodeDescriptorEditor(descriptor.Get());
  return id;
}

VQzDialog* GetSoapWizard() { return gSoapWizard; }

void OpenSoapWizard(VQzDatabase* database) {
  if (gSoapWizard) {
    gSoapWizard->ShowWindow();
    gSoapWizard->BringToFront();
    return;
  }
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs || !database) return;
  if (!gSoapWizardDelegate) {
    VWebSettings settings;
    settings.LoadFromPreferences(database->GetPreferences(), database->IsRemote());
    gSoapWizardDelegate = new ASOAPWizardDelegate(database, settings.GetWizardMethodPrefix());
  }
  VQzDialog* dialog = NewDialogFromForm(dialogs, VString("SoapWizard"), gSoapWizardDelegate, false);
  if (!dialog) return;
  gSoapWizard = dialog;
  if (!dialog->OpenWindow(3, 0)) {
    VQzDialog::CloseAndReleaseDialog(&gSoapWizard);
    return;
  }
  dialog->SetTitle(VString("Web Services Wizard"));
}

void CloseSoapWizard() {
  if (!gSoapWizard) return;
  VQzDialog* dialog = gSoapWizard;
  dialog->Retain();
  dialog->Close(false);
  if (gSoapWizard == dialog) dialog->Accept();
  dialog->Release();
}
