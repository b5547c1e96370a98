// Tokenised method code as a structure file stores it (the serialised lines, either byte order),
// read as the program loads a method: the lines checked, the decoded form the interpreter runs,
// the text the editor shows and the tokens parsed again from it.
#include "design/MethodText.h"
#include "design/VInMemoryDatabase.h"
#include "fuzz/FuzzLanguage.h"
#include "fuzz/FuzzTarget.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VTask.h"

QZ_FUZZ_SETUP(method_code) { QzFuzzLanguageStructure(); }

QZ_FUZZ_TARGET(method_code) {
  using namespace nexa;
  if (size > 256 * 1024) return 0;
  VInMemoryDatabase& structure = QzFuzzLanguageStructure();
  sWORD result = 0;
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(data, size, &result));
  if (tokens && result == 0) {
    tokens->GetDecoded();
    VString text;
    GetTokensText(*tokens, 0, text, &structure);
    std::vector<VString> lines;
    GetTokensLines(*tokens, 0, lines, &structure);
    VRefPtr<VQzTokens> again = VRefPtr<VQzTokens>::Adopt(ReparseTokens(*tokens, 0, &structure));
    if (again) again->GetDecoded();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
