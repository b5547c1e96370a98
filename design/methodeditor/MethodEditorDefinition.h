#pragma once
// Following the word at the caret to where it is defined: a local, process or interprocess
// variable or a parameter to the line of the method that declares it with a declaration command
// (C_LONGINT($a) and the like), or to the "Compiler_" method that declares a process or
// interprocess variable; a command to its documentation; a method or form name to what it names.
#include <vector>

#include "platform/fundus/VString.h"

class CodeEditorDocument;
class VQzDatabase;

struct MethodDeclaration {
  nexa::sLONG line = -1;  // the declaring line, -1 when none declares the word
  // The declaring command's text, " : ", the variable's; then its comment, after a CR: the one
  // that ends the declaring line, else the comment lines just above it (at most 11, each after a
  // CR, without their indentation).
  nexa::VString text;
};

// What the word at the caret (or the selection's first word) is defined by.
struct MethodDefinition {
  enum class Kind {
    None,         // no word that can be followed
    Command,      // `number` the command's
    Method,       // a project method; `number` its code id, 0 when the project has none of that name
    Form,         // a form name; `number` the form's key (0 none), `table` its table (0 a project form)
    Variable,     // `declaration.line` the document's declaring line, -1 when none declares it
    CompilerVariable,  // declared in the "Compiler_" method of code id `number`, at `declaration.line`
  };
  Kind kind = Kind::None;
  nexa::sLONG number = 0;
  nexa::sLONG table = 0;
  nexa::VString name;  // the word as it reads (a form's without its quotes)
  MethodDeclaration declaration;
};

// Whether the command number declares variables.
bool IsDeclarationCommand(nexa::sLONG command);

// The declaration of the variable or parameter at the caret (the start of the selection: line
// and position); none for another word, or one no line declares.
MethodDeclaration FindLocalDeclaration(const CodeEditorDocument& document, nexa::sLONG line, nexa::sLONG position);

// The first declaration of a process or interprocess variable of that token kind and name in
// the "Compiler_" methods, in the method list's order; `outMethodID` gets the declaring method.
MethodDeclaration FindCompilerDeclaration(VQzDatabase* database, nexa::uBYTE kind, const nexa::VString& name,
                                          nexa::sLONG* outMethodID);

// What the word at the document's selection is defined by: with an empty selection the token at
// the caret (a form name with the table and ";" before it), else the selection's first token.
// A variable is looked for in the document first, then, for a process or interprocess one, in
// the "Compiler_" methods of the database.
MethodDefinition FindDefinition(VQzDatabase* database, const CodeEditorDocument& document);

// The places (line, position of its first character, its length) where the document uses the
// variable of that name: a token of the same kind, the same in any case; a parameter is never one.
struct VariableUse {
  nexa::sLONG line = 0, start = 0, length = 0;
};
std::vector<VariableUse> FindVariableUses(const CodeEditorDocument& document, const nexa::VString& name);
