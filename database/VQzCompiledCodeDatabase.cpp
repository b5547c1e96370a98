#include "database/VQzCompiledCodeDatabase.h"

#include "database/VQzDatabase.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// The resource is missing or the engine is not there.
constexpr sWORD kResourceNotFound = -192;

}  // namespace

VQzCompiledCodeDatabase::VQzCompiledCodeDatabase(VQzDatabase* database) : fDatabase(database) {}

VQzCompiledCodeDatabase::~VQzCompiledCodeDatabase() = default;

sWORD VQzCompiledCodeDatabase::ReadResource(nexa::OsType type, sLONG id, sLONG, std::vector<uint8_t>& data) {
  data.clear();
  nexa::CDBQzBase* engine = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
  if (!engine || engine->GetResource(type, id, data) != nexa::VE_OK) return kResourceNotFound;
  return 0;
}

void VQzCompiledCodeDatabase::GetName(nexa::VString& name) const {
  name.Clear();
  if (fDatabase) fDatabase->GetName(name, true);
}

IQzLanguageDatabase* VQzCompiledCodeDatabase::GetLanguageDatabase() { return fDatabase.Get(); }

bool VQzCompiledCodeDatabase::IsUnicodeMode() const { return !fDatabase || fDatabase->IsUnicodeMode(); }

bool VQzCompiledCodeDatabase::IsApplicationConstructFlagSet() const { return fDatabase && fDatabase->IsRemote(); }

sLONG VQzCompiledCodeDatabase::GetComponentNumber() const { return fDatabase ? fDatabase->GetComponentNumber() : 0; }

void VQzCompiledCodeDatabase::CallErrorHandler(VDBLanguageContext* context, sLONG code) {
  if (fDatabase) fDatabase->CallErrorHandler(context, sWORD(code));
}

bool VQzCompiledCodeDatabase::GetMethodLineText(sLONG methodId, sLONG line, nexa::VString& text) {
  text.Clear();
  sWORD error = 0;
  nexa::VRefPtr<VQzTokens> tokens =
      nexa::VRefPtr<VQzTokens>::Adopt(fDatabase ? fDatabase->LoadCodeTokens(methodId, &error) : nullptr);
  if (!tokens) return false;
  std::lock_guard<std::mutex> guard(fLineLock);
  if (fLineTokens != tokens || fLineNumber != line) {
    RenderTokenLine(tokens->GetLine(line), fLineText);
    fLineTokens = tokens;
    fLineNumber = line;
  }
  text = fLineText;
  return !text.IsEmpty();
}
