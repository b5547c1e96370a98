#pragma once
// Runs methods written as text through the interpreter with the program's catalog and dispatcher.
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "design/VInMemoryDatabase.h"
#include "language/interpreter/VStandaloneLanguageContext.h"
#include "language/values/ValueCell.h"

// The top of the sources as the running test program sees it. Each program that links this
// support defines it (cmake/QzLibrary.cmake, qz_link_command_test_support): the path is
// relative to the folder the program runs in.
const char* QzTestSourceFolder();

void InstallShippedCatalog();

class CommandTextRunner {
 public:
  CommandTextRunner();
  ~CommandTextRunner();
  CommandTextRunner(const CommandTextRunner&) = delete;
  CommandTextRunner& operator=(const CommandTextRunner&) = delete;
  // Parses and runs the text as a method; the last language error its error method saw (0 for
  // none), or -1 when it does not parse.
  double Run(const std::string& text);
  // Defines a project method that other methods may call by name.
  bool Define(const char* name, const std::string& text);
  // A process variable as text, number or date (empty, 0, the empty date when missing).
  std::string Text(const char* name);
  double Number(const char* name);
  DateRecord Date(const char* name);
  void SetText(const char* name, const std::string& value);

  VInMemoryDatabase fDatabase;
  VStandaloneLanguageContext fContext;
  VQzScriptedDialogResponder fResponder;
  StDialogResponderInstaller fInstaller{&fResponder};
};
