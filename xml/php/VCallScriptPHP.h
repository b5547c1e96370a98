#pragma once
// What one language process needs to run PHP: its options, the call in progress and what the
// last answer brought back (body, function result, headers, errors). A call sends one FastCGI
// request to an interpreter of the pool, or to an outside FastCGI server, and decodes the answer.
// Arguments travel as a JSON array in a request parameter: they are values to PHP, never code.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VFastCGI;

constexpr nexa::OsType kPHPComponent = nexa::MakeOsType('P', 'H', 'P', '_');

class VCallScriptPHP : public nexa::VRefCountable {
 public:
  // The call object of a language process, made on its first use. The folder is where the
  // database keeps its php.ini ("Resources" beside the structure file).
  static VCallScriptPHP* GetCallObject(nexa::sLONG processNumber, const std::string& resourcesFolder);
  // Drops every call object (the application quits).
  static void ForgetCallObjects();
  // The stop of the interpreters: refused while a call runs unless forced.
  static bool StopAllCalls(bool force, const std::function<void()>& stopAll);

  // 0, or the error of the call (pushed on the task's error stack).
  nexa::VError CallScript(const std::string& scriptPath, const std::string& functionName, const std::string* parameters);

  // Options: 1 credentials "name:password" (reads give the name), 2 raw result, 3 time-out in
  // milliseconds. The one-shot form holds for the next call only.
  void SetOption(nexa::sLONG option, const nexa::VString& text, nexa::sLONG number, bool oneShot);
  bool GetOption(nexa::sLONG option, nexa::VString& text, nexa::sLONG& number) const;
  void ClearOneShots();

  bool IsRunning() const { return fRunning; }
  bool HasErrors() const { return fErrorFlag; }
  const std::string& GetBody() const { return fBody; }
  const std::string& GetFunctionResult() const { return fFunctionResult; }
  const std::multimap<std::string, std::string>& GetHeaders() const { return fHeaders; }
  const std::multimap<std::string, std::string>& GetErrors() const { return fErrors; }

  // Splits the header block off the answer and sorts headers, errors and the function result.
  void DecodeAnswer();
  void SetAnswer(const std::string& body, const std::string& interpreterErrors) {
    fBody = body;
    fInterpreterErrors = interpreterErrors;
  }

 protected:
  ~VCallScriptPHP() override;

 private:
  VCallScriptPHP(nexa::sLONG processNumber, const std::string& resourcesFolder);
  nexa::VError Execute();

  struct Option {
    nexa::VString text;
    nexa::sLONG number = 0;
  };
  Option fPermanent[4];
  Option fOneShot[4];
  bool fOneShotInForce[4] = {false, false, false, false};

  VFastCGI* fOwnClient = nullptr;
  nexa::sLONG fProcessNumber;
  std::string fResourcesFolder;
  bool fRunning = false;
  std::string fScriptPath;
  std::string fFunctionName;
  std::string fParameters;
  bool fErrorFlag = false;
  std::string fBody;
  std::string fInterpreterErrors;
  std::string fFunctionResult;
  std::multimap<std::string, std::string> fHeaders;
  std::multimap<std::string, std::string> fErrors;
};

// The database's php.ini: copied from the program's default when missing, and made to run the
// execute script before every script. Once per opened database.
void PrepareIni(const std::string& resourcesFolder);
// Makes the text run the script before every script; false when it already does.
bool EnsurePrependLine(std::string& text, const std::string& scriptPath);
void ResetIniPreparation();
