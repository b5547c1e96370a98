#pragma once
// The tables the language catalog is made of (command names and themes, the parameter automata,
// the command grammar), made from the syntax file's bytes by its two passes, or read from the
// tables file the build writes beside the program, which spares each start both passes.
//
// The file holds the tables with the length and digest of the syntax file they were made from,
// and a digest of itself: a file made from other syntax bytes, of another layout or damaged is
// not taken, and the syntax file is compiled as when there is none.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "language/interpreter/VListSyntaxAnalyser.h"

struct VCommandTables {
  std::vector<VListSyntaxAnalyser::NameAndTheme> names;  // command n at n - 1
  std::vector<uint8_t> block;                             // see MakeSyntaxTable
  std::vector<uint8_t> grammar;                           // see MakeGrammar
  // The command numbers (from 1) of the named commands in the order of their names, as
  // LanguageNameLess orders them where the file was made; a hint, checked where it is used.
  std::vector<uint32_t> nameOrder;

  static constexpr const char* kFileName = "gram.qzsyntax.tables";

  // Both passes over the syntax file's bytes; false when either fails.
  bool Make(const uint8_t* syntax, size_t size);
  // The tables of the file's bytes when they were made from exactly these syntax bytes; false,
  // leaving the tables empty, for any other file.
  bool Read(const uint8_t* file, size_t fileSize, const uint8_t* syntax, size_t syntaxSize);
  // The file's bytes for these tables made from these syntax bytes.
  std::vector<uint8_t> Write(const uint8_t* syntax, size_t syntaxSize) const;
  // The name order (see nameOrder) under the current collator.
  void SortNames();

  // The digest the file keeps of the syntax bytes and of itself (FNV-1a, 64 bits).
  static uint64_t Digest(const uint8_t* data, size_t size);

  // The tables file beside the running program.
  static std::filesystem::path ProgramFilePath();
};
