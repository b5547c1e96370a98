#pragma once
// The database object as the compiled-code runtime sees it: resources come from the engine's
// resource store, the error-handling method and the Unicode mode from the database object.
// Components, plug-ins and the server join as the database object gains them.
#include <mutex>

#include "language/interpreter/ICompiledCodeDatabase.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzDatabase;
class VQzTokens;

class VQzCompiledCodeDatabase : public ICompiledCodeDatabase {
 public:
  // The database is retained.
  explicit VQzCompiledCodeDatabase(VQzDatabase* database);
  ~VQzCompiledCodeDatabase() override;

  nexa::sWORD ReadResource(nexa::OsType type, nexa::sLONG id, nexa::sLONG option, std::vector<uint8_t>& data) override;
  void GetName(nexa::VString& name) const override;
  IQzLanguageDatabase* GetLanguageDatabase() override;
  bool IsUnicodeMode() const override;
  bool IsApplicationConstructFlagSet() const override;
  nexa::sLONG GetComponentNumber() const override;
  void CallErrorHandler(VDBLanguageContext* context, nexa::sLONG code) override;
  // The line as the method's tokens print it, as an interpreted error shows its line.
  bool GetMethodLineText(nexa::sLONG methodId, nexa::sLONG line, nexa::VString& text) override;

 private:
  nexa::VRefPtr<VQzDatabase> fDatabase;
  // The last line printed, of the tokens it was printed from (held, so that code read again is
  // other tokens): errors raised again and again at one line, as each caller of a recursion the
  // stack stopped raises its own, print it once.
  std::mutex fLineLock;
  nexa::VRefPtr<VQzTokens> fLineTokens;
  nexa::sLONG fLineNumber = 0;
  nexa::VString fLineText;
};
