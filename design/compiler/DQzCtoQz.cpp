#include "design/compiler/DQzCtoQz.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/CTokens2Text.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/host/VQzPluginManifest.h"
#include "platform/fundus/VValue.h"
#include "design/common/VFieldIterator.h"
#include "design/compiler/ACompiler.h"
#include "design/compiler/ACompilerTask.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResContainer.h"

using namespace nexa;
using namespace qzcompiler;

namespace {

// The structure's own design resources: the compiler never writes them.
constexpr uint32_t kHostProtectedTypes[] = {
    MakeCompilerType('P', 'R', 'Q', 'Z'), MakeCompilerType('F', 'I', 'Q', 'Z'), MakeCompilerType('C', 'C', 'Q', 'Z'),
    MakeCompilerType('D', 'B', 'P', 'R'), MakeCompilerType('F', 'O', 'Q', 'Z'), MakeCompilerType('T', 'P', 'Q', 'Z'),
    MakeCompilerType('P', 'S', 'Q', 'Z'), MakeCompilerType('T', 'F', 'Q', 'Z'), MakeCompilerType('W', 'N', 'Q', 'Z'),
    kMethodCodeType,
};

void HostCountedText(const VString& text, uint8_t (&out)[256]) { VStringToMacString(text, out, 256); }

// Plug-in command names reach the compiler behind this mark, apart from the language's own names.
constexpr uint8_t kPluginCommandNameMark = 0xA5;

}  // namespace

// Through the record's own reader: a name stored in UTF-8 (its length byte's high bit set) is not
// taken for 31 bytes of the legacy set.
void MethodRecordCountedName(const uBYTE* record, uint8_t (&out)[256]) {
  std::memset(out, 0, sizeof out);
  HostCountedText(GetMethodRecordName(record), out);
}

sLONG CompilerFieldTypeCode(sLONG valueType) {
  switch (valueType) {
    case 0: return 12;
    case 1:
    case 35: return 3;
    case 2: return 11;
    case 3: return 16;
    case 4: return 15;
    case 6: return 10;
    case 7: return 51;
    case 8: return 5;
    case 9:
    case 25: return 4;
    case 11: return 8;
    case 30: return 53;
    default: return 1;
  }
}

Block DQzCtoQz::GetApplicationResource(uint32_t, int16_t) { return nullptr; }

Block DQzCtoQz::GetStructureResource(uint32_t type, int16_t id) {
  CPseudoResContainer* container = fOwner->GetStructureContainer();
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!container || !compiler) return nullptr;
  std::vector<uBYTE> bytes;
  if (container->GetResourceData(OsType(type), id, bytes, nullptr) != 0 || bytes.empty()) return nullptr;
  Block block = compiler->NewBlock(int32_t(bytes.size()), nullptr);
  if (!block) return nullptr;
  void* p = compiler->LockBlock(block);
  if (!p) {
    compiler->DisposeBlock(block);
    return nullptr;
  }
  std::memcpy(p, bytes.data(), bytes.size());
  compiler->UnlockBlock(block);
  return block;
}

int16_t DQzCtoQz::PutStructureResource(uint32_t type, int16_t id, const void* data, int32_t size) {
  if (std::find(std::begin(kHostProtectedTypes), std::end(kHostProtectedTypes), type) != std::end(kHostProtectedTypes))
    return 0;
  if (fOwner->GetErrorList().GetErrorCount() != 0 || size < 0 || (!data && size > 0)) return 0;
  CPseudoResContainer* container = fOwner->GetStructureContainer();
  if (!container) return 0;
  // A run's code goes in one commit (ACompiler::BeginCodeWrites); a write outside a run, alone.
  if (fOwner->GetRunningOptions()) fOwner->BeginCodeWrites();
  return container->WriteResourceData(data, size, OsType(type), id, nullptr, nullptr, true);
}

void DQzCtoQz::BeginPhase(int32_t phase, const char*) {
  fProgress.phase = phase;
  fProgress.itemText.Clear();
}

void DQzCtoQz::SetProgress(int32_t current, int32_t total, int32_t extra1, int32_t extra2, const char* text, int32_t,
                           int32_t) {
  fProgress.current = current;
  fProgress.total = total;
  fProgress.extra1 = extra1;
  fProgress.extra2 = extra2;
  if (text) MacStringToVString(text, sLONG(std::strlen(text)), fProgress.itemText);
}

void DQzCtoQz::ReportError(int32_t methodRef, int32_t line, const uint8_t* methodName, const char* message,
                           int32_t messageLength, int32_t isError, int32_t, int32_t) {
  VString name, text;
  if (methodName) MacStringToVString(methodName + 1, methodName[0], name);
  if (message && messageLength > 0) MacStringToVString(message, messageLength, text);
  fOwner->ReportRunError(new ACompilerError(methodRef, line, text, name, isError));
}

bool DQzCtoQz::CanContinue() {
  // Other processes run from here: what they write must not join the run's batch.
  if (!fOwner->EndCodeWrites()) return false;
  if (ACompilerTask* task = fOwner->GetTask()) return task->CanContinue();
  if (fProgress.abort) return false;
  Yield();
  return !fProgress.abort;
}

bool DQzCtoQz::DeclareProjectMethods() {
  VQzDatabase* database = fOwner->GetDatabase();
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!database || !compiler) return true;
  VMethodList* list = database->GetMethodList();
  if (!list) return true;
  for (sLONG i = 1; i <= list->CountMethods(); ++i) {
    const uBYTE* record = list->GetRecordAt(i);
    if (!record || record[kMethodRecordTrashed] != 0) continue;
    uint8_t name[256] = {0};
    std::memcpy(name, record, std::min<size_t>(32, record[0] + 1u));
    int32_t attributes = 0;
    if (name[0] >= 8 && std::memcmp(name + 1, "Compiler", 8) == 0) attributes |= 1;
    if (record[kMethodRecordShared] != 0) attributes |= 2;
    int32_t codeID, access;
    std::memcpy(&codeID, record + kMethodRecordCodeID, 4);
    std::memcpy(&access, record + kMethodRecordAccess, 4);
    if (!compiler->DeclareProjectMethod(name, codeID, access, attributes)) return false;
    if (!CanContinue()) return false;
  }
  return true;
}

bool DQzCtoQz::DeclareFields(const VDBQzTableProxy* proxy, int16_t table, int16_t parentField) {
  IQzCompiler* compiler = fOwner->GetCompiler();
  bool go = true;
  for (VFieldIterator it(proxy); go && !it.IsAtEnd(); it.Next()) {
    sWORD n = it.GetFieldNumber();
    VString name;
    GetFieldName(proxy, n, name);
    uint8_t counted[256];
    HostCountedText(name, counted);
    sWORD length = 0;
    sLONG type = GetFieldValueType(proxy, n, &length, 0);
    if (parentField == 0) {
      go = compiler->DeclareField(table, n, 0, counted, CompilerFieldTypeCode(type), length);
      if (type == 7) {
        // A subtable's fields follow their field, under the parent field's number.
        go = DeclareFields(GetSubtableProxyOfField(proxy, n), table, n);
      }
    } else {
      go = compiler->DeclareField(table, parentField, n, counted, CompilerFieldTypeCode(type), length);
    }
  }
  return go;
}

bool DQzCtoQz::DeclareTables() {
  VQzDatabase* database = fOwner->GetDatabase();
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!database || !compiler) return true;
  for (VTableIterator it(database); it.GetTableNumber() != 0; it.Next()) {
    VDBQzTableProxy* proxy = it.GetTableProxy();
    if (!proxy) continue;
    VString reference;
    GetTableReferenceText(proxy, reference);
    uint8_t counted[256];
    HostCountedText(reference, counted);
    compiler->DeclareTable(int16_t(it.GetTableNumber()), counted, it.GetTableNumber());
    if (!DeclareFields(proxy, int16_t(it.GetTableNumber()), 0)) return false;
    if (!CanContinue()) return false;
  }
  return true;
}

void DQzCtoQz::WriteSymbolFile(const char* text, int32_t length) {
  if (!text || length < 0) return;
  VString converted;
  if (!MacStringToVString(text, length, converted)) return;
  std::string bytes = converted.ToUTF8();
  if (bytes.empty() && length > 0) return;
  std::filesystem::path folder = fOwner->GetDatabaseFolder();
  if (folder.empty() || !fOwner->GetDatabase()) return;
  VString name;
  fOwner->GetDatabase()->GetName(name, true);
  std::ofstream out(folder / (name.ToUTF8() + "_symbols.txt"), std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool DQzCtoQz::MacToUnicode(const uint8_t** source, uint16_t** destination, uint16_t* destinationEnd, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (*destination >= destinationEnd) return false;
    VString one;
    MacStringToVString(*source, 1, one);
    **destination = one.GetLength() > 0 ? one[0] : uint16_t('?');
    ++*source;
    ++*destination;
  }
  return true;
}

bool DQzCtoQz::UnicodeToMac(const uint16_t** source, uint8_t** destination, uint8_t* destinationEnd, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (*destination >= destinationEnd) return false;
    std::string bytes;
    VStringToMacBytes(VString(reinterpret_cast<const UniChar*>(*source), 1), bytes, 1);
    **destination = bytes.empty() ? uint8_t('?') : uint8_t(bytes[0]);
    ++*source;
    ++*destination;
  }
  return true;
}

bool DQzCtoQz::CopyBytes(const uint8_t** source, uint8_t** destination, uint8_t* destinationEnd, int32_t count) {
  int32_t copied = 0;
  while (copied < count && *destination < destinationEnd) {
    **destination = **source;
    ++*destination;
    ++*source;
    ++copied;
  }
  return copied == count;
}

void DQzCtoQz::UppercaseCountedText(uint8_t* text, int32_t capacity) {
  if (!text || capacity < 1) return;
  int32_t length = std::min<int32_t>(text[0], capacity - 1);
  bool accented = false;
  for (int32_t i = 1; i <= length; ++i) {
    if (text[i] >= 128) {
      accented = true;
      break;
    }
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = uint8_t(text[i] - 'a' + 'A');
  }
  if (!accented) return;
  VString s;
  MacStringToVString(text + 1, length, s);
  s.ToUpperCase();
  VStringToMacString(s, text, std::min<int32_t>(capacity, 256));
}

void DQzCtoQz::GetLocalizedString(int32_t list, int32_t index, uint8_t* outText, int32_t capacity) {
  if (!outText || capacity < 1) return;
  VString text;
  if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager()) manager->GetIndexedString(list, index, text);
  VStringToMacString(text, outText, std::min<int32_t>(capacity, 256));
}

bool DQzCtoQz::DeclareDatabaseMethods() {
  VQzDatabase* database = fOwner->GetDatabase();
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!database || !compiler) return true;
  for (sLONG kind = 1; kind <= kDatabaseMethod_Count; ++kind) {
    if (!database->HasDatabaseMethod(kind)) continue;
    DatabaseMethodDeclaration method {};
    method.codeID = database->GetDatabaseMethod(kind);
    const char* name = GetDatabaseMethodName(kind);
    method.name[0] = uint8_t(std::min<size_t>(std::strlen(name), sizeof(method.name) - 1));
    std::memcpy(method.name + 1, name, method.name[0]);
    if (!compiler->DeclareDatabaseMethod(kind, &method)) return false;
  }
  return true;
}

void DQzCtoQz::DeclarePluginCommands() {
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!compiler) return;
  VQzPluginHost& host = VQzPluginHost::Get();
  VQzPluginList* plugins = GetHostPluginList();
  for (sLONG index = 1; index <= host.CountCommands(); ++index) {
    const PluginCommandEntry* entry = host.GetEntry(index);
    // A number kept free for a command that could not be read is no command.
    if (!entry || entry->name[0] == 0) continue;
    uint8_t name[256] = {0};
    name[0] = uint8_t(std::min<int>(entry->name[0], 31) + 1);
    name[1] = kPluginCommandNameMark;
    std::memcpy(name + 2, entry->name + 1, name[0] - 1u);
    VQzPlugin* plugin = plugins ? plugins->GetPlugin(entry->pluginIndex) : nullptr;
    uint8_t pluginName[256] = {0};
    if (plugin) HostCountedText(plugin->fName, pluginName);
    compiler->DeclarePluginCommand(const_cast<PluginCommandEntry*>(entry), name, plugin ? plugin->fID : 0,
                                   entry->commandNumber, entry->pluginIndex, pluginName);
  }
}

bool DQzCtoQz::DeclareConstants() {
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!compiler) return true;
  VQzConstantsManager::Get()->ForEachConstant([compiler](const VQzConstant& constant) {
    if (!constant.fValue) return true;
    uint8_t name[256];
    HostCountedText(constant.fName, name);
    switch (constant.fValue->GetValueKind()) {
      case VK_LONG: {
        int32_t value = constant.fValue->GetLong();
        compiler->DeclareConstant(name, constant.fGroup, constant.fNumber, kConstantKindLong, &value, 4);
        break;
      }
      case VK_LONG8:
      case VK_REAL: {
        double value = constant.fValue->GetReal();
        compiler->DeclareConstant(name, constant.fGroup, constant.fNumber, kConstantKindReal, &value, 8);
        break;
      }
      case VK_STRING: {
        VString text;
        constant.fValue->GetString(text);
        compiler->DeclareConstant(name, constant.fGroup, constant.fNumber, kConstantKindText, text.GetCPointer(),
                                  text.GetLength());
        break;
      }
      default: break;
    }
    return true;  // every constant, whatever the compiler answers
  });
  return true;
}

void DQzCtoQz::DeclarePluginResources() {
  IQzCompiler* compiler = fOwner->GetCompiler();
  VQzPluginList* plugins = GetHostPluginList();
  if (!compiler || !plugins) return;
  for (sLONG i = 1; i <= plugins->CountPlugins(); ++i) {
    VQzPlugin* plugin = plugins->GetPlugin(i);
    if (!plugin || !plugin->fManifest) continue;
    for (sLONG n = 1; n <= plugin->fManifest->CountCommands(); ++n) {
      VString syntax;
      sLONG theme = 0;
      if (!plugin->fManifest->GetCommand(n, syntax, theme)) continue;
      uint8_t description[256];
      HostCountedText(syntax, description);
      int32_t value = 0;
      compiler->DeclarePluginCommandDescription(description, &value);
    }
  }
}

bool DQzCtoQz::DeclareFormsOfList(const VFormList* list, int16_t table) {
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!list) return true;
  for (VFormListIterator it(list); it.GetCurrent(); it.Next()) {
    VFormInfo* form = it.GetCurrent();
    if (!form->IsDescriptorFlagClear()) continue;  // hidden from the compiler
    VString fullName;
    form->GetFullName(fullName);
    uint8_t name[256];
    HostCountedText(fullName, name);
    // The form's value is its form method's code id: the compiler sees that method as it sees the
    // methods of the form's objects.
    if (!compiler->DeclareForm(table, form->GetFormKey(), name, form->GetFormMethodID())) return false;
    if (!CanContinue()) return false;
  }
  return true;
}

bool DQzCtoQz::DeclareForms() {
  VQzDatabase* database = fOwner->GetDatabase();
  if (!database || !fOwner->GetCompiler()) return true;
  if (!DeclareFormsOfList(database->GetProjectFormList(), 0)) return false;
  for (VTableIterator it(database); it.GetTableNumber() != 0; it.Next()) {
    VDBQzTableProxy* proxy = it.GetTableProxy();
    if (proxy && !DeclareFormsOfList(database->GetTableFormList(proxy), int16_t(it.GetTableNumber()))) return false;
  }
  return true;
}

bool DQzCtoQz::DeclareFormObjects(void* context, int32_t formRef, int16_t table) {
  VQzDatabase* database = fOwner->GetDatabase();
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!database || !compiler) return false;
  VDBQzTableProxy* proxy = nullptr;
  if (table != 0 && !(proxy = database->GetTableProxy(table))) return false;
  auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(proxy, formRef, database));
  if (!document->LoadFromResource(-32)) return false;
  for (sLONG page = 0; page <= document->CountPages(); ++page) {
    for (LayoutObjectIterator objects(document->GetPageFirstObject(page), false, true, false); objects.GetCurrent();
         objects.Advance()) {
      LayoutObject* object = objects.GetCurrent();
      uint8_t name[256], variable[256];
      HostCountedText(object->GetName(), name);
      VString source;
      object->GetDataSourceName(source);
      HostCountedText(source, variable);
      if (!compiler->DeclareFormObject(context, object->GetObjectType(), name, variable, object->GetObjectMethodID()))
        return false;
    }
  }
  return true;
}

bool DQzCtoQz::DeclareComponents() {
  VQzDatabase* database = fOwner->GetDatabase();
  IQzCompiler* compiler = fOwner->GetCompiler();
  if (!database || !compiler) return true;
  for (sLONG i = 1; i <= database->CountSubDatabases(); ++i) {
    VQzDatabase* component = database->GetSubDatabase(i);
    if (!component) continue;
    VString componentName;
    component->GetName(componentName, true);
    uint8_t counted[256];
    HostCountedText(componentName, counted);
    // Their compiled code is not handed over: the compiler sees them as interpreted components.
    if (!compiler->DeclareComponent(int32_t(i), counted, component->IsComponent() ? 1 : 0, 0, 0)) return false;
    VMethodList* methods = component->GetMethodList();
    for (sLONG m = 1; methods && m <= methods->CountMethods(); ++m) {
      const uBYTE* record = methods->GetRecordAt(m);
      if (!record || record[kMethodRecordShared] == 0 || record[kMethodRecordTrashed] != 0) continue;
      uint8_t name[256];
      MethodRecordCountedName(record, name);
      if (!compiler->DeclareComponentMethod(int32_t(i), name, 0, nullptr, 0)) return false;
    }
  }
  return true;
}

void DQzCtoQz::TokensToCountedText(const void* tokens, int32_t length, int32_t start, uint8_t* outText,
                                   int32_t capacity) {
  if (!outText || capacity < 1) return;
  outText[0] = 0;
  if (!tokens || length <= 0 || start < 0 || start >= length) return;
  const auto* bytes = static_cast<const uint8_t*>(tokens);
  // The first parenthesised group from the start: its tokens up to its closing parenthesis or
  // its first separator.
  VQzFormulaBuilder group;
  sLONG depth = 0;
  bool inside = false;
  for (sLONG at = start; at < length;) {
    const uint8_t* token = bytes + at;
    sLONG size = TokenSizeWithin(token, length - at);
    if (size <= 0) break;
    at += size;
    if (!inside) {
      inside = token[0] == kTokenOpenParenthesis;
      continue;
    }
    if (token[0] == kTokenOpenParenthesis) ++depth;
    if (token[0] == kTokenCloseParenthesis && depth-- == 0) break;
    if (token[0] == kTokenSeparator && depth == 0) break;
    if (!group.AppendToken(token)) return;
  }
  if (group.GetUsedLength() == 0) return;
  Handle line = group.NewTokenHandle();
  if (!line) return;
  VString text;
  {
    CTokens2Text printer(line, 0, nullptr, false, false);
    printer.Render();
    printer.GetText(text);
  }
  DisposeHandleIfAny(line);
  uint8_t counted[256];
  HostCountedText(text, counted);
  std::memcpy(outText, counted, std::min<size_t>(size_t(capacity), counted[0] + 1u));
  if (counted[0] + 1 > capacity) outText[0] = uint8_t(capacity - 1);
}
