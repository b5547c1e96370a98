#include "language/interpreter/tests/CompiledTestSupport.h"

#include <algorithm>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VErrorBase.h"

using nexa::sLONG;
using nexa::uLONG;

void Put16(CodeBytes& out, size_t at, uint16_t value) {
  out[at] = uint8_t(value);
  out[at + 1] = uint8_t(value >> 8);
}

void Put32(CodeBytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

void Append16(CodeBytes& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Append32(CodeBytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void AppendPString(CodeBytes& out, const std::string& text) {
  out.push_back(uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

nexa::sWORD TestDatabase::ReadResource(nexa::OsType type, sLONG id, sLONG, std::vector<uint8_t>& data) {
  ++fReads[{type, id}];
  if (fOnRead) fOnRead(type, id);
  auto found = fResources.find({type, id});
  if (found == fResources.end()) return -192;
  data = found->second;
  return 0;
}

void TestDatabase::CallErrorHandler(VDBLanguageContext* context, sLONG code) {
  fHandledCodes.push_back(code);
  nexa::VString method;
  sLONG line = 0;
  if (context) context->GetCurrentMethodInfo(method, 0, &line);
  fHandledAt.push_back(std::to_string(code) + " in " + method.ToUTF8() + " at " + std::to_string(line));
}

bool TestDatabase::GetMethodLineText(sLONG methodId, sLONG line, nexa::VString& text) {
  auto found = fLineTexts.find({methodId, line});
  if (found == fLineTexts.end()) return false;
  text = nexa::VString(found->second.c_str());
  return true;
}

int TestDatabase::Reads(nexa::OsType type, sLONG id) const {
  auto found = fReads.find({type, id});
  return found == fReads.end() ? 0 : found->second;
}

ICompiledCodeDatabase* TestDatabase::FindComponentByName(const nexa::VString& name) {
  for (TestDatabase* component : fComponents) {
    nexa::VString own;
    component->GetName(own);
    if (own == name) return component;
  }
  return nullptr;
}

VQzPlugin* TestDatabase::FindPluginByName(const nexa::VString& name) {
  auto found = fPluginsByName.find(name.ToUTF8());
  return found == fPluginsByName.end() ? nullptr : found->second;
}

VQzPlugin* TestDatabase::FindPluginById(sLONG identifier) {
  auto found = fPluginsById.find(identifier);
  return found == fPluginsById.end() ? nullptr : found->second;
}

CodeBytes StoredHeader(const ProgramTables& tables) {
  CodeBytes out(std::max<size_t>(tables.headerSize, kStoredHeaderSize), 0);
  uLONG methods = tables.methodCount < 0 ? uLONG(tables.methodIds.size()) : uLONG(tables.methodCount);
  uLONG area = tables.interprocessAreaSize ? tables.interprocessAreaSize : tables.headerOffset + uLONG(sizeof(CompiledCodeHeader));
  Put32(out, 0, tables.serviceCount);
  Put32(out, 4, methods);
  Put32(out, 8, 0x5A5A5A5A);  // the code's own word
  Put32(out, 12, uLONG(tables.processVariables.size()));
  Put32(out, 16, tables.processAreaSize);
  Put32(out, 20, tables.frameOffset);
  Put32(out, 24, 0xDEADBEEF);  // pointers of the 32-bit copy: overwritten at loading
  Put32(out, 28, uLONG(tables.interprocessVariables.size()));
  Put32(out, 32, area);
  Put32(out, 36, tables.headerOffset);
  Put32(out, 40, 0xDEADBEEF);
  Put32(out, 44, 0xDEADBEEF);
  Put32(out, 48, 0xDEADBEEF);
  Put32(out, 52, 0xDEADBEEF);
  Put32(out, 56, tables.format);
  Put32(out, 60, tables.flags);
  Put32(out, 64, 0xDEADBEEF);
  out.resize(tables.headerSize);
  return out;
}

CodeBytes VariableTable(const std::vector<VariableEntry>& variables) {
  CodeBytes out;
  for (const VariableEntry& v : variables) {
    CodeBytes entry(40, 0);
    entry[0] = uint8_t(v.name.size());
    std::copy(v.name.begin(), v.name.end(), entry.begin() + 1);
    uLONG offset = uLONG(v.offset);
    entry[32] = uint8_t(offset >> 24);
    entry[33] = uint8_t(offset >> 16);
    entry[34] = uint8_t(offset >> 8);
    entry[35] = uint8_t(offset);
    entry[36] = v.type;
    entry[37] = v.stamped ? 1 : 0;
    entry[38] = uint8_t(uint16_t(v.parameter) >> 8);
    entry[39] = uint8_t(v.parameter);
    out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

CodeBytes MethodLinkTable(const std::vector<MethodLink>& methods) {
  CodeBytes signatures, names, entries;
  for (const MethodLink& m : methods) {
    Append32(entries, uLONG(m.first));
    Append32(entries, uLONG(m.slot));
    Append32(entries, uLONG(names.size()));
    Append32(entries, uLONG(signatures.size() / 2));
    AppendPString(names, m.name);
    Append16(signatures, 0x0500);  // word 0: not compared
    Append16(signatures, uint16_t(m.parameterTypes.size()));
    for (uint16_t type : m.parameterTypes) Append16(signatures, type);
  }
  CodeBytes out;
  Append32(out, uLONG(methods.size()));
  Append32(out, uLONG(signatures.size() / 2));
  Append32(out, uLONG(names.size()));
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), signatures.begin(), signatures.end());
  out.insert(out.end(), names.begin(), names.end());
  return out;
}

CodeBytes ComponentLinkTable(const std::vector<ComponentLink>& components, bool withServiceCounts) {
  CodeBytes names, entries;
  for (const ComponentLink& c : components) {
    Append32(entries, uLONG(c.index));
    Append32(entries, uLONG(names.size()));
    AppendPString(names, c.name);
    if (withServiceCounts) names.push_back(c.serviceCount);
  }
  CodeBytes out;
  Append32(out, uLONG(components.size()));
  Append32(out, uLONG(names.size()));
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), names.begin(), names.end());
  return out;
}

void InstallProgram(TestDatabase& database, const ProgramTables& tables) {
  database.Set(kCompiledTablesType, kCompiledHeaderId, StoredHeader(tables));
  CodeBytes ids;
  for (sLONG id : tables.methodIds) Append32(ids, uLONG(id));
  database.Set(kCompiledTablesType, kMethodIdentifiersId, ids);
  if (!tables.interprocessVariables.empty())
    database.Set(kCompiledTablesType, kInterprocessVariablesId, VariableTable(tables.interprocessVariables));
  if (!tables.processVariables.empty())
    database.Set(kCompiledTablesType, kProcessVariablesId, VariableTable(tables.processVariables));
  database.Set(kCompiledTablesType, kRequiredMethodsId, MethodLinkTable({}));
  database.Set(kCompiledTablesType, kExportedMethodsId, MethodLinkTable({}));
  database.Set(kCompiledTablesType, kRequiredComponentsId, ComponentLinkTable({}, false));
}

CodeBytes MethodResource(const CodeBytes& code, const std::vector<uint16_t>& signature,
                         const std::vector<uint32_t>& relocations, bool withTrailer, uint16_t mark) {
  CodeBytes out = code;
  size_t signatureAt = out.size();
  for (uint16_t word : signature) Append16(out, word);
  // The offset runs from the end of its own word back to the signature.
  Append16(out, uint16_t(out.size() + 2 - signatureAt));
  if (withTrailer) {
    // The entry nearest the trailer word is applied first: written last.
    for (auto it = relocations.rbegin(); it != relocations.rend(); ++it) Append32(out, *it);
    Append32(out, uint32_t(relocations.size()) << 16 | mark);
  }
  return out;
}

CodeBytes ReturnLongCode(int32_t value) {
  CodeBytes code = {0xC6, 0x01, 0x09,                  // mov byte [rcx], 9
                0xC7, 0x41, 0x08, 0, 0, 0, 0,      // mov dword [rcx+8], value
                0xC3};                             // ret
  Put32(code, 6, uint32_t(value));
  return code;
}

CodeBytes CallProductServiceCode() {
  CodeBytes code = {0x53,                                // push rbx
                0x48, 0x89, 0xCB,                    // mov rbx, rcx
                0x48, 0x89, 0xF7,                    // mov rdi, rsi          (the frame)
                0x48, 0x8B, 0x46, 0x18,              // mov rax, [rsi+24]     (frame->header)
                0x48, 0x8B, 0x40, 0x38,              // mov rax, [rax+56]     (header->entryTable)
                0xBE, 0x06, 0x00, 0x00, 0x00,        // mov esi, 6
                0xBA, 0x07, 0x00, 0x00, 0x00,        // mov edx, 7
                0xFF, 0x90, 0x88, 0x00, 0x00, 0x00,  // call [rax + 17 * 8]
                0xC6, 0x03, 0x09,                    // mov byte [rbx], 9
                0x89, 0x43, 0x08,                    // mov [rbx+8], eax
                0x5B,                                // pop rbx
                0xC3};                               // ret
  return code;
}

CodeBytes ReturnImmediateCode(uint32_t word) {
  CodeBytes code = {0xB8, 0, 0, 0, 0,    // mov eax, imm32
                0xC6, 0x01, 0x09,    // mov byte [rcx], 9
                0x89, 0x41, 0x08,    // mov [rcx+8], eax
                0xC3};               // ret
  Put32(code, 1, word);
  return code;
}

std::vector<nexa::VError> ErrorCapture::Errors() const {
  std::vector<nexa::VError> out;
  nexa::VErrorContext* context = fInstaller.GetContext();
  for (sLONG i = 0; i < context->GetErrorCount(); ++i) out.push_back(context->GetErrorAt(i)->GetError());
  return out;
}

std::vector<sLONG> ErrorCapture::CodesOf(nexa::OsType component) const {
  std::vector<sLONG> out;
  for (nexa::VError error : Errors()) {
    if (nexa::ErrorComponent(error) == component) out.push_back(nexa::ErrorCode(error));
  }
  return out;
}

VQzTokens* TokensOfLine(char** line) {
  VQzTokens* tokens = NewEmptyTokens();
  if (tokens && !tokens->AppendLine(line)) {
    tokens->Release();
    return nullptr;
  }
  return tokens;
}
