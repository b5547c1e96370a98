#pragma once
// The boundary between the program and the code compiler library, shared by both sides (the
// program and the compiler bundles build from this one header). The library exports one entry,
// "_DQzC_Init@8", that receives the host's callback object and the library's module handle and
// answers the compiler object. Everything crosses as pure interfaces; memory handed to the
// compiler is always a block of the compiler's own allocator (NewBlock).
//
// Texts are 8-bit Mac-charset text, either counted (a length byte then at most 255 characters,
// buffers of 256 bytes) or zero-terminated where noted. Four-character codes are big-endian
// packed ('CCQZ' = 0x4343515A).
#include <cstdint>

namespace qzcompiler {

using Block = void*;
using TokenList = void*;

// Option set of one run; made by the compiler, numbered options read and set by the host.
class IQzCompilerOptions {
 public:
  virtual void Retain() = 0;
  virtual void Release() = 0;
  virtual void LoadOldSettings(const void* data, int32_t size) = 0;
  virtual int32_t GetOption(int32_t number) const = 0;
  virtual void SetOption(int32_t number, int32_t value) = 0;

 protected:
  ~IQzCompilerOptions() = default;
};

// The compiler object, in its slot order. The host calls only these.
class IQzCompiler {
 public:
  virtual void Release() = 0;                                            // 1
  virtual Block NewBlock(int32_t size, const void* initialData) = 0;     // 2
  virtual void DisposeBlock(Block block) = 0;                            // 3
  virtual void* LockBlock(Block block) = 0;                              // 4
  virtual void UnlockBlock(Block block) = 0;                             // 5
  virtual IQzCompilerOptions* NewOptions() = 0;                          // 6
  virtual bool Compile(IQzCompilerOptions* options) = 0;                 // 7
  // 8: counted name, code resource id, the method record's value at offset 40, attributes (bit 0
  // a name beginning with "Compiler", bit 1 shared with components).
  virtual bool DeclareProjectMethod(const uint8_t* name, int32_t codeID, int32_t accessValue, int32_t attributes) = 0;
  virtual void Unused9() {}                                              // 9
  virtual bool DeclareDatabaseMethod(int32_t kind, void* method) = 0;    // 10
  virtual bool DeclareComponent(int32_t index, const uint8_t* name, int32_t flag, int32_t codeVersion,
                                int32_t codeHeader) = 0;                 // 11
  virtual bool DeclareComponentMethod(int32_t component, const uint8_t* name, int32_t entry, const void* parameters,
                                      int32_t parameterCount) = 0;       // 12
  virtual void DeclarePluginCommand(void* entry, const uint8_t* name, int32_t pluginID, int32_t command,
                                    int32_t pluginIndex, const uint8_t* pluginName) = 0;  // 13
  // 14: kind 4 a 32-bit long, 3 a 64-bit real, 55 UTF-16 characters (length = their count).
  virtual void DeclareConstant(const uint8_t* name, int16_t id1, int16_t id2, int32_t kind, const void* value,
                               int32_t length) = 0;                      // 14
  virtual void DeclarePluginResource(const void* data, int32_t secondKind) = 0;  // 15
  virtual void DeclarePluginCommandDescription(const void* description, int32_t* outValue) = 0;  // 16
  virtual void DeclareTable(int16_t table, const uint8_t* name, int32_t tableValue) = 0;  // 17
  // 18: (table, field, 0) at the top level; (table, parent field, sub-field) inside a subtable.
  virtual bool DeclareField(int16_t table, int16_t field, int16_t subField, const uint8_t* name, int32_t typeCode,
                            int32_t alphaLength) = 0;                    // 18
  // 19: the form's value is the id of its form method's code, 0 for a form without one.
  virtual bool DeclareForm(int16_t table, int32_t formRef, const uint8_t* name, int32_t formValue) = 0;  // 19
  virtual void Unused20() {}                                             // 20
  virtual void AppendTokenBytes(TokenList list, const void* bytes, int32_t length) = 0;  // 21
  virtual void AppendToken(TokenList list, const void* token) = 0;       // 22
  virtual TokenList FinishTokenList(Block tokens, void* context) = 0;    // 23
  // 24: one object of a form the host walks for DeclareFormObjects: its kind (the layout object
  // type), its name and the variable or field it shows (counted texts, empty when none), and its
  // object method's code id (0 when none).
  virtual bool DeclareFormObject(void* context, int32_t objectType, const uint8_t* name, const uint8_t* variable,
                                 int32_t methodID) = 0;

 protected:
  ~IQzCompiler() = default;
};

// What DeclareDatabaseMethod receives: the method's code resource id and its name.
struct DatabaseMethodDeclaration {
  int32_t codeID;
  uint8_t name[32];  // counted text
};

// What a constant's value is, in DeclareConstant.
constexpr int32_t kConstantKindLong = 4;
constexpr int32_t kConstantKindReal = 3;
constexpr int32_t kConstantKindText = 55;

// One declaration of a typing method: 14 bytes, packed on 2 bytes.
#pragma pack(push, 2)
struct TypingDeclaration {
  int32_t nameOffset;    // kinds 1, 2: variable name; kind 3: parameter number, -1 indirect
  int32_t methodOffset;  // kind 3: method name
  int16_t command;       // declaration command number
  int16_t leading;       // the leading number of commands 293 and 218
  uint8_t kind;          // 1 process variable, 2 interprocess variable, 3 method parameter
  uint8_t count;         // trailing 0 parameters, or the number in braces of the indirect form
};
#pragma pack(pop)
static_assert(sizeof(TypingDeclaration) == 14, "typing declarations are 14 bytes");

// The host callback object, 32 operations in slot order.
class IQzCtoQz {
 public:
  virtual Block GetApplicationResource(uint32_t type, int16_t id) = 0;                      // 1
  virtual Block GetStructureResource(uint32_t type, int16_t id) = 0;                        // 2
  virtual int16_t PutStructureResource(uint32_t type, int16_t id, const void* data, int32_t size) = 0;  // 3
  virtual void BeginPhase(int32_t phase, const char* title) = 0;                            // 4
  virtual void SetProgress(int32_t current, int32_t total, int32_t extra1, int32_t extra2, const char* text,
                           int32_t ignored1, int32_t ignored2) = 0;                         // 5
  virtual void ReportError(int32_t methodRef, int32_t line, const uint8_t* methodName, const char* message,
                           int32_t messageLength, int32_t isError, int32_t ignored1, int32_t ignored2) = 0;  // 6
  virtual bool CanContinue() = 0;                                                           // 7
  virtual bool DeclareDatabaseMethods() = 0;                                                // 8
  virtual bool DeclareProjectMethods() = 0;                                                 // 9
  virtual bool IsHostReady() = 0;                                                           // 10
  virtual void DeclarePluginCommands() = 0;                                                 // 11
  virtual bool DeclareConstants() = 0;                                                      // 12
  virtual void DeclarePluginResources() = 0;                                                // 13
  virtual bool DeclareTables() = 0;                                                         // 14
  virtual bool DeclareForms() = 0;                                                          // 15
  virtual bool DeclareComponents() = 0;                                                     // 16
  virtual void IgnoredCall1(int32_t, int32_t, int32_t, int32_t) = 0;                        // 17
  virtual void WriteTypingMethod(const TypingDeclaration* records, int32_t count, const uint8_t* names,
                                 int32_t kind) = 0;                                         // 18
  virtual void WriteSymbolFile(const char* text, int32_t length) = 0;                       // 19
  virtual int16_t GetApplicationResourceFile() = 0;                                         // 20
  virtual bool DeclareFormObjects(void* context, int32_t formRef, int16_t table) = 0;       // 21
  virtual void IgnoredCall2(int32_t) = 0;                                                   // 22
  virtual void IgnoredCall3() = 0;                                                          // 23
  virtual bool MacToUnicode(const uint8_t** source, uint16_t** destination, uint16_t* destinationEnd,
                            int32_t count) = 0;                                             // 24
  virtual bool UnicodeToMac(const uint16_t** source, uint8_t** destination, uint8_t* destinationEnd,
                            int32_t count) = 0;                                             // 25
  virtual bool MacToUnicode2(const uint8_t** source, uint16_t** destination, uint16_t* destinationEnd,
                             int32_t count) = 0;                                            // 26
  virtual bool CopyBytes(const uint8_t** source, uint8_t** destination, uint8_t* destinationEnd, int32_t count) = 0;  // 27
  virtual void UppercaseCountedText(uint8_t* text, int32_t capacity) = 0;                   // 28
  virtual void GetLocalizedString(int32_t list, int32_t index, uint8_t* outText, int32_t capacity) = 0;  // 29
  // 30: the SQL lines as counted texts (lineCount of them), the compiler's token list for the
  // block, and whether the text is a WHERE clause.
  virtual void CheckSQLBlock(const uint8_t* const* lines, int32_t lineCount, void* context, TokenList list,
                             int32_t whereClause) = 0;                                      // 30
  virtual int32_t GetZero() = 0;                                                            // 31
  virtual void TokensToCountedText(const void* tokens, int32_t length, int32_t start, uint8_t* outText,
                                   int32_t capacity) = 0;                                   // 32

 protected:
  ~IQzCtoQz() = default;
};

// "_DQzC_Init@8" (host, module instance handle) -> compiler object or null.
using CompilerInitEntry = IQzCompiler* (*)(IQzCtoQz* host, void* module);
constexpr const char* kCompilerInitEntryName = "_DQzC_Init@8";
// ReportError's isError: 1 an error, 0 a warning; 2, this host's own, a note that a compilation from
// the command line prints (a method that runs interpreted, and why), counted as neither.
constexpr int32_t kCompilerReportNote = 2;

constexpr uint32_t MakeCompilerType(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

// The structure keeps a project method's tokens as this resource, the method's code id as id.
constexpr uint32_t kMethodCodeType = MakeCompilerType('C', 'C', 'Q', 'z');

}  // namespace qzcompiler
