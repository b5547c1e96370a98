#pragma once
// Following the word at the caret to where it is defined: a local, process or interprocess
// variable or a parameter to the line of the method that declares it with a declaration command
// (C_LONGINT($a) and the like).
#include "platform/fundus/VString.h"

class CodeEditorDocument;

struct MethodDeclaration {
  nexa::sLONG line = -1;  // the declaring line, -1 when none declares the word
  // The declaring command's text, " : ", the variable's; then its comment, after a CR: the one
  // that ends the declaring line, else the comment lines just above it (at most 11, each after a
  // CR, without their indentation).
  nexa::VString text;
};

// Whether the command number declares variables.
bool IsDeclarationCommand(nexa::sLONG command);

// The declaration of the variable or parameter at the caret (the start of the selection: line
// and position); none for another word, or one no line declares.
MethodDeclaration FindLocalDeclaration(const CodeEditorDocument& document, nexa::sLONG line, nexa::sLONG position);
