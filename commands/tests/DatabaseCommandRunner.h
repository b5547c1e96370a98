#pragma once
// Runs methods written as text against a real database: a structure file built from a structure
// definition (the XML that qzbuild reads, root "base"), opened with a new data file as the
// application opens its host database, and a process whose language context has the program's
// catalog and command dispatcher. Method text is parsed against that structure, so
// "[Customer]name" is a field of table Customer.
//
//   DatabaseCommandRunner db(R"(<base name="T"><table name="Customer">
//                                 <field name="name" type="10"/></table></base>)");
//   ASSERT_TRUE(db.IsOpen());
//   EXPECT_EQ(db.Run("vCount:=1+1"), 0);
//   EXPECT_EQ(db.Number("vCount"), 2);
#include <map>
#include <memory>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class taskuser;
class VDBBaseContext;
class VDBLanguageContext;
class VDBTableContext;
class VQzTokens;
class VQzDatabase_application_impl;
namespace nexa {
class CDBQzBase;
}

class DatabaseCommandRunner {
 public:
  // Builds and opens the database; IsOpen() says whether it worked (Problems() why not).
  explicit DatabaseCommandRunner(const std::string& structureXml);
  // With more files of the application's source folder (forms, methods...), by relative path.
  DatabaseCommandRunner(const std::string& structureXml, const std::map<std::string, std::string>& sourceFiles);
  ~DatabaseCommandRunner();
  DatabaseCommandRunner(const DatabaseCommandRunner&) = delete;
  DatabaseCommandRunner& operator=(const DatabaseCommandRunner&) = delete;

  bool IsOpen() const;
  const std::string& Problems() const { return fProblems; }

  // Parses and runs the text as a method of the process: the last language error its error
  // method saw (0 for none), or -1 when the text does not read as code (ParseErrors() says why).
  double Run(const std::string& text);
  // Defines (or redefines) a project method that other methods may call by name.
  bool Define(const char* name, const std::string& text);
  const std::string& ParseErrors() const { return fParseErrors; }
  // The text parsed against the structure (a formula is its first line); null when it does not
  // read as code.
  nexa::VRefPtr<VQzTokens> Parse(const std::string& text, bool formula = false);

  // A process variable as text, number or date (empty, 0, the empty date when missing).
  std::string Text(const char* name);
  double Number(const char* name);
  DateRecord Date(const char* name);
  void SetText(const char* name, const std::string& value);
  void SetNumber(const char* name, double value);
  // A BLOB variable's bytes (empty when missing), and a new BLOB value of the bytes.
  std::string Bytes(const char* name);
  void SetBytes(const char* name, const std::string& bytes);
  // The folder of the structure file, where relative paths of methods lead.
  const std::string& Folder() const { return fFolder; }
  // The responder that answers the process's dialogs.
  VQzScriptedDialogResponder& Responder() { return fResponder; }

  // Scheduling rounds until every language process has ended or the time is up: processes wait
  // in steps of real time, so a count of rounds bounds nothing on a fast build.
  static void RunUntilProcessesEnded(double seconds = 30);
  // One scheduling round; when it leaves no process ready to run (each one delayed or waiting),
  // a millisecond's sleep, so that waiting out a process's delay does not spin a core.
  static void IdleRound();

  VQzDatabase_application_impl* Database() const;
  nexa::CDBQzBase* Engine() const;
  VDBBaseContext* BaseContext() const;
  VDBLanguageContext* LanguageContext() const;
  // The process's table context of a table (made on first use); null for no table.
  VDBTableContext* Table(nexa::sLONG number) const;
  // The number of the table of that name; 0 when none.
  nexa::sLONG TableNumber(const char* name) const;

 private:
  class Structure;
  // Builds the structure file from the sources, or copies the one built before from the same
  // sources (KEY) when no runner made from it is open; false with Problems() set when neither works.
  bool WriteBuiltStructure(std::string key, const std::string& source, const std::string& structureFile);
  bool ReadVariable(const char* name, ValueCell* out);
  void StoreVariable(const char* name, ValueCell* value);

  std::string fFolder;
  std::string fSourcesKey;  // of the sources the structure file was made from, once it was
  std::string fProblems;
  std::string fParseErrors;
  std::unique_ptr<taskuser> fProcess;
  taskuser* fPreviousProcess = nullptr;
  nexa::VRefPtr<VQzDatabase_application_impl> fDatabase;
  std::unique_ptr<Structure> fStructure;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};
