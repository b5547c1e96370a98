// The typing methods: the declaration lines the compiler works out, merged into the project
// methods "Compiler_" + suffix.
#include "design/compiler/TypingMethods.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/compiler/ACompiler.h"
#include "design/compiler/DQzCtoQz.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "legacy/compat/MacCharset.h"
#include "platform/tagwork/VPreferenceKey.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzAlerts.h"

using namespace nexa;
using namespace qzcompiler;

namespace {

constexpr sLONG kTypingCommandString = 293;
constexpr sLONG kTypingCommandStringArray = 218;

bool TypingHasLeadingNumber(sLONG command) {
  return command == kTypingCommandString || command == kTypingCommandStringArray;
}

// A name token (variables, methods): kind, 0, the counted name padded to an even size.
bool TypingAppendName(VQzFormulaBuilder& builder, uint8_t kind, const uint8_t* counted) {
  uint8_t token[2 + 34] = {kind, 0};
  uint8_t length = std::min<uint8_t>(counted[0], 31);
  token[2] = length;
  std::memcpy(token + 3, counted + 1, length);
  return builder.AppendToken(token);
}

bool TypingAppendParameter(VQzFormulaBuilder& builder, sLONG number) {
  const uint8_t token[4] = {kTokenParameter, 0, uint8_t(number & 0xFF), uint8_t((number >> 8) & 0xFF)};
  return builder.AppendToken(token);
}

// The counted text at an offset of the names buffer, or an empty one.
const uint8_t* TypingNameAt(const uint8_t* names, int32_t offset) {
  static const uint8_t kEmpty[1] = {0};
  return names && offset >= 0 ? names + offset : kEmpty;
}

std::string TypingKeyName(const uint8_t* counted) {
  return std::string(reinterpret_cast<const char*>(counted + 1), std::min<uint8_t>(counted[0], 31));
}

std::string TypingKey(const std::string& name, sLONG n) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "(%d)", int(n));
  return name + suffix;
}

Handle TypingCopyLine(Handle line) {
  sLONG8 size = GetHandleSizeOrZero(line);
  Handle copy = NewHandleFilled(std::max<sLONG8>(size, kMinTokenLineSize), 0);
  if (copy && size > 0) std::memcpy(*copy, *line, size_t(size));
  return copy;
}

}  // namespace

Handle BuildTypingDeclaration(const uint8_t* names, const TypingDeclaration& record, const VString& comment) {
  VQzFormulaBuilder b;
  bool ok = true;
  if (record.kind == 1 || record.kind == 2) {
    ok = b.AppendCommand(record.command) && b.AppendSimpleToken(kTokenOpenParenthesis);
    if (ok && TypingHasLeadingNumber(record.command))
      ok = b.AppendReal(record.leading) && b.AppendSimpleToken(kTokenSeparator);
    ok = ok && TypingAppendName(b, record.kind == 2 ? kTokenInterprocessVariable : kTokenProcessVariable,
                                TypingNameAt(names, record.nameOffset));
    for (int i = 0; ok && i < record.count; ++i) ok = b.AppendSimpleToken(kTokenSeparator) && b.AppendReal(0);
    ok = ok && b.AppendSimpleToken(kTokenCloseParenthesis);
  } else if (record.kind == 3) {
    ok = b.AppendCommand(record.command) && b.AppendSimpleToken(kTokenOpenParenthesis) &&
         TypingAppendName(b, kTokenMethod, TypingNameAt(names, record.methodOffset));
    if (ok && TypingHasLeadingNumber(record.command))
      ok = b.AppendSimpleToken(kTokenSeparator) && b.AppendReal(record.leading);
    ok = ok && b.AppendSimpleToken(kTokenSeparator);
    if (record.nameOffset == -1) {
      ok = ok && TypingAppendParameter(b, -1) && b.AppendSimpleToken(kTokenOpenBrace) && b.AppendReal(record.count) &&
           b.AppendSimpleToken(kTokenCloseBrace);
    } else {
      ok = ok && TypingAppendParameter(b, record.nameOffset);
    }
    ok = ok && b.AppendSimpleToken(kTokenCloseParenthesis);
  }
  if (ok && !comment.IsEmpty()) ok = b.AppendComment(comment);
  if (!ok) b.Clear();
  return b.NewTokenHandle();
}

void ParseTypingMethod(const VQzTokens& tokens, TypingMethodMap& map, bool methodMode) {
  map.clear();
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) {
    Handle line = tokens.GetLine(n);
    if (!line || !*line) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
    size_t size = size_t(GetHandleSizeOrZero(line));
    std::string name;
    bool haveName = false;
    sLONG parameter = -1;
    VString comment;
    sWORD position = 0;
    while (const uint8_t* t = StepToken(bytes, size, &position)) {
      uint8_t kind = t[0];
      if (kind == kTokenProcessVariable || kind == kTokenInterprocessVariable || (methodMode && kind == kTokenMethod)) {
        name.assign(reinterpret_cast<const char*>(t + 3), t[2]);
        haveName = true;
      } else if (methodMode && haveName && kind == kTokenParameter) {
        parameter = sWORD(t[2] | t[3] << 8);
      } else if (haveName && kind == kTokenComment) {
        MacStringToVString(t + 5, t[4], comment);
      }
    }
    if (haveName) map[TypingKey(name, methodMode ? parameter : -1)] = {n, comment, parameter};
  }
}

VString ACompiler::GetMethodSuffixName(sLONG kind) const {
  VString name("Compiler_");
  if (const VPreferenceKey* key = ACompilerPreferenceKeys::MethodSuffix(kind)) {
    VPreferences* settings = fDatabase ? fDatabase->GetPreferences() : nullptr;
    name.AppendString(settings ? settings->GetStringPrefValue(*key) : key->GetDefaultString());
  }
  return name;
}

void ACompiler::DeleteTypingMethods() {
  if (!fDatabase) return;
  for (sLONG kind = 0; kind <= 4; ++kind) {
    sLONG id = fDatabase->GetMethodNumber(GetMethodSuffixName(kind));
    if (id > 0) fDatabase->LockAndDeleteMethod(id);
  }
}

void DQzCtoQz::WriteTypingMethod(const TypingDeclaration* records, int32_t count, const uint8_t* names, int32_t kind) {
  VQzDatabase* database = fOwner->GetDatabase();
  if (count < 1 || !records || !database) return;
  VString methodName = fOwner->GetMethodSuffixName(kind);
  sLONG id = database->GetMethodNumber(methodName);
  bool existed = id > 0;
  bool methodMode = kind == 4;
  TypingMethodMap map;
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  if (!tokens) return;
  if (existed) {
    sWORD error = 0;
    VRefPtr<VQzTokens> stored = database->LoadMethodTokens(id, &error);
    if (stored) {
      ParseTypingMethod(*stored, map, methodMode);
      // The stored tokens are shared with the database's cache: work on a copy.
      for (sLONG n = 1; n <= stored->CountLines(); ++n) tokens->AppendLine(TypingCopyLine(stored->GetLine(n)));
    }
  }
  IQzCompilerOptions* options = fOwner->GetRunningOptions();
  bool replace = options && options->GetOption(17) != 0;

  bool ok = true;
  int32_t previousMethod = -2;
  for (int32_t i = 0; i < count && ok; ++i) {
    const TypingDeclaration& record = records[i];
    if (existed) {
      std::string key = methodMode ? TypingKey(TypingKeyName(TypingNameAt(names, record.methodOffset)), record.nameOffset)
                                   : TypingKey(TypingKeyName(TypingNameAt(names, record.nameOffset)), -1);
      auto found = map.find(key);
      if (found != map.end()) {
        if (replace) {
          Handle line = BuildTypingDeclaration(names, record, found->second.comment);
          ok = line && tokens->ReplaceLine(found->second.line, line);
        }
        if (methodMode) previousMethod = record.methodOffset;
        continue;
      }
    }
    if (methodMode && existed && record.methodOffset != previousMethod && record.nameOffset != -1) {
      // Each method's new declarations start with an empty line and a comment naming it.
      VQzFormulaBuilder header;
      VString title;
      const uint8_t* counted = TypingNameAt(names, record.methodOffset);
      MacStringToVString(counted + 1, counted[0], title);
      header.AppendComment(title);
      ok = tokens->AppendLine(NewEmptyTokenLine()) && tokens->AppendLine(header.NewTokenHandle());
    }
    if (methodMode) previousMethod = record.methodOffset;
    Handle line = BuildTypingDeclaration(names, record, VString());
    ok = ok && line && tokens->AppendLine(line);
  }

  if (existed) {
    database->SaveMethodTokens(*tokens, id);
  } else {
    CPseudoResManager* manager = database->GetPseudoResourceManager();
    CPseudoResContainer* container = manager ? manager->GetMainContainer() : nullptr;
    VMethodList* list = database->GetMethodList();
    if (!container || !list) return;
    std::vector<sLONG> ids = container->GetResourceIDs(OsType(kMethodCodeType));
    sLONG newID = ids.empty() ? 1 : *std::max_element(ids.begin(), ids.end()) + 1;
    if (database->SaveMethodTokens(*tokens, newID) != 0) return;
    if (!list->AddMethod(newID, methodName)) database->DeleteMethodResources(newID);
  }
  // Storing the code counted the change of the source: compiled code is no longer current.
}
