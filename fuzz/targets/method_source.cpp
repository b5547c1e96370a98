// Method source text as qzbuild reads a source folder's methods (the parser, then its checks of
// each statement and of the block structure) and formulas as the language parses them for
// Execute formula and the page tags; what reads is printed, stored, read back and decoded as
// the interpreter runs it. The first byte chooses: even a method, odd a formula (bit 1: only the
// methods published to the web may be called).
#include <string_view>
#include <vector>

#include "design/MethodText.h"
#include "design/VInMemoryDatabase.h"
#include "fuzz/FuzzLanguage.h"
#include "fuzz/FuzzTarget.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VTask.h"
#include "tools/MethodSourceTokens.h"

namespace {

// Printed, serialised in both orders, read back and decoded: what a structure stores of it.
void MethodSourceStoreAndRead(const VQzTokens& tokens, IQzDatabase* structure) {
  nexa::VString text;
  GetTokensText(tokens, 0, text, structure);
  for (bool swap : {false, true}) {
    std::vector<uint8_t> blob;
    if (!tokens.Serialize(blob, swap)) continue;
    nexa::VRefPtr<VQzTokens> back = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(blob.data(), blob.size()));
    if (back) back->GetDecoded();
  }
  tokens.GetDecoded();
}

}  // namespace

QZ_FUZZ_SETUP(method_source) { QzFuzzLanguageStructure(); }

QZ_FUZZ_TARGET(method_source) {
  using namespace nexa;
  if (size < 1 || size > 64 * 1024) return 0;
  VInMemoryDatabase& structure = QzFuzzLanguageStructure();
  const bool formula = (data[0] & 1) != 0, webOnly = (data[0] & 2) != 0;
  VString text;
  text.FromUTF8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (formula) {
    if (Handle line = ParseFormulaText(0, text, &structure, webOnly)) {
      VString printed;
      TokensToText(0, line, printed, false, &structure);
      VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
      if (tokens && tokens->AppendLine(line)) MethodSourceStoreAndRead(*tokens, &structure);
    }
  }
  VRefPtr<VQzTokens> tokens;
  std::vector<MethodSourceError> errors;
  if (TokeniseMethodSource(text, &structure, tokens, errors, formula) && tokens)
    MethodSourceStoreAndRead(*tokens, &structure);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
