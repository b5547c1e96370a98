#pragma once
// Trace descriptors: break points (a line of a method where interpreted processes stop) and catch
// conditions (a rule that stops a process before a line calling a command or a method, assigning
// a variable, or while an expression is true). Each may carry a condition formula and a skip
// count; numbers come from one counter of the run and are never reused.
#include <cstdint>
#include <memory>
#include <vector>

#include "design/VCodeDescriptor.h"
#include "platform/fundus/VString.h"

class VQzTokens;
class VDBLanguageContext_interpreted;
struct InterpreterState;
class ATraceStreamWriter;
class ATraceStreamReader;

// The running method a descriptor is tried on: its context and its interpreter state (the line
// about to run is its current line).
struct ATraceLevel {
  VDBLanguageContext_interpreted* context = nullptr;
  InterpreterState* state = nullptr;
};

// The formula's value at the level, in its frame of the call chain: false when it cannot be
// evaluated there or raised an error (collected, not shown, its code in *outError; the result
// is then undefined).
struct ValueCell;
bool EvaluateAtTraceLevel(const ATraceLevel& level, VQzTokens* tokens, ValueCell* result,
                          nexa::sWORD* outError = nullptr);

class ATraceDesc {
 public:
  ATraceDesc();
  virtual ~ATraceDesc();
  ATraceDesc(const ATraceDesc&) = delete;
  ATraceDesc& operator=(const ATraceDesc&) = delete;

  nexa::sLONG GetNumber() const { return fNumber; }
  // Lists keep a descriptor's number when they replace it, and renumber past 32767.
  void SetNumber(nexa::sLONG number) { fNumber = number; }
  bool IsDisabled() const { return fDisabled; }
  bool ToggleDisabled() { return fDisabled = !fDisabled; }
  nexa::sWORD GetSkipCount() const { return fSkipCount; }
  nexa::sWORD GetRemainingSkips() const { return fRemainingSkips; }
  void SetSkipCount(nexa::sWORD count) { fSkipCount = fRemainingSkips = count; }
  // Parses the text as a formula (none for an empty or unparsable one) and gives it back as it is
  // stored.
  void SetConditionText(nexa::VString& ioText);
  void GetConditionText(nexa::VString& out) const;
  bool HasCondition() const { return fCondition != nullptr; }
  // Whether it stops the level: its condition holds (an error: no, skips kept), then the skips.
  bool ShouldStop(const ATraceLevel& level);

  virtual nexa::sLONG GetDisplayID() const { return fDisabled ? 878 : 851; }
  virtual void GetDescription(nexa::VString& out) const = 0;
  virtual void GetKindName(nexa::VString& out) const = 0;

  virtual bool WriteToStream(ATraceStreamWriter& stream) const;
  virtual bool ReadFromStream(ATraceStreamReader& stream);

 private:
  nexa::sLONG fNumber;
  VQzTokens* fCondition = nullptr;  // owned: one line
  nexa::sWORD fReserved = -1;
  nexa::sWORD fSkipCount = 0;
  nexa::sWORD fRemainingSkips = 0;
  bool fDisabled = false;
};

class ABreakDesc : public ATraceDesc {
 public:
  ABreakDesc() = default;
  ABreakDesc(VCodeDescriptor* descriptor, nexa::sLONG line, bool permanent);

  VCodeDescriptor* GetCodeDescriptor() const { return fDescriptor.Get(); }
  nexa::sLONG GetLine() const { return fLine; }
  void SetLine(nexa::sLONG line) { fLine = line; }
  bool IsPermanent() const { return fPermanent; }
  void MakePermanent() { fPermanent = true; }
  nexa::sLONG GetKind() const { return fKind; }

  void GetDescription(nexa::VString& out) const override;
  void GetKindName(nexa::VString& out) const override;
  bool WriteToStream(ATraceStreamWriter& stream) const override;
  // False also when the code descriptor cannot be made again (its kind is unknown).
  bool ReadFromStream(ATraceStreamReader& stream) override;

 private:
  nexa::sLONG fKind = 1;
  nexa::VRefPtr<VCodeDescriptor> fDescriptor;
  nexa::sLONG fLine = 0;
  bool fPermanent = true;
};

class ACatchDesc : public ATraceDesc {
 public:
  // Whether the catch applies to the level's current line.
  virtual bool Matches(const ATraceLevel& level);
  virtual uint32_t GetKindTag() const { return 0; }
};

constexpr uint32_t MakeCatchTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}
constexpr uint32_t kCatchTagCommand = MakeCatchTag('C', 'o', 'm', 'm');
constexpr uint32_t kCatchTagMethod = MakeCatchTag('M', 'e', 't', 'h');
constexpr uint32_t kCatchTagVariable = MakeCatchTag('V', 'a', 'r', 'i');
constexpr uint32_t kCatchTagExpression = MakeCatchTag('E', 'x', 'p', 'r');

class ACatchCommand : public ACatchDesc {
 public:
  explicit ACatchCommand(nexa::sLONG command = 0) : fCommand(command) {}
  nexa::sLONG GetCommand() const { return fCommand; }
  bool Matches(const ATraceLevel& level) override;
  uint32_t GetKindTag() const override { return kCatchTagCommand; }
  void GetDescription(nexa::VString& out) const override;
  void GetKindName(nexa::VString& out) const override;
  bool WriteToStream(ATraceStreamWriter& stream) const override;
  bool ReadFromStream(ATraceStreamReader& stream) override;

 private:
  nexa::sLONG fCommand;
};

class ACatchMethod : public ACatchDesc {
 public:
  explicit ACatchMethod(const nexa::VString& pattern = nexa::VString()) : fPattern(pattern) {}
  bool Matches(const ATraceLevel& level) override;
  uint32_t GetKindTag() const override { return kCatchTagMethod; }
  void GetDescription(nexa::VString& out) const override { out = fPattern; }
  void GetKindName(nexa::VString& out) const override;
  bool WriteToStream(ATraceStreamWriter& stream) const override;
  bool ReadFromStream(ATraceStreamReader& stream) override;

 private:
  nexa::VString fPattern;
};

// Fires on a line that assigns the variable (a line whose first token is the variable, followed
// by the assignment).
class ACatchVariable : public ACatchDesc {
 public:
  ACatchVariable() { fName[0] = 0; }
  ACatchVariable(const uint8_t* name, bool interprocess);
  bool Matches(const ATraceLevel& level) override;
  uint32_t GetKindTag() const override { return kCatchTagVariable; }
  void GetDescription(nexa::VString& out) const override;
  void GetKindName(nexa::VString& out) const override;
  bool WriteToStream(ATraceStreamWriter& stream) const override;
  bool ReadFromStream(ATraceStreamReader& stream) override;

 private:
  uint8_t fName[32];  // length-prefixed, Mac characters, at most 31
  bool fInterprocess = false;
};

class ACatchExpression : public ACatchDesc {
 public:
  ACatchExpression() = default;
  // Takes the tokens.
  explicit ACatchExpression(VQzTokens* expression);
  ~ACatchExpression() override;
  bool Matches(const ATraceLevel& level) override;
  uint32_t GetKindTag() const override { return kCatchTagExpression; }
  void GetDescription(nexa::VString& out) const override { out = fSource; }
  void GetKindName(nexa::VString& out) const override;
  bool WriteToStream(ATraceStreamWriter& stream) const override;
  // False for an expression of length 0.
  bool ReadFromStream(ATraceStreamReader& stream) override;

 private:
  VQzTokens* fExpression = nullptr;  // owned
  nexa::VString fSource;
};

// An empty catch of the kind tag; null for another tag.
std::unique_ptr<ACatchDesc> NewCatchDescByTag(uint32_t tag);
// The catch a user's text gives: one command name, one method name, one variable, else an
// expression; null when the text gives none.
std::unique_ptr<ACatchDesc> NewCatchDescFromText(const nexa::VString& text);

// Whether an expression's value holds for a catch: a non-zero real, longint, time, integer, a
// non-empty text, true, a non-null date.
bool CatchValueHolds(const struct ValueCell& value);

// The lists' stream: big-endian numbers, read in either byte order.
class ATraceStreamWriter {
 public:
  explicit ATraceStreamWriter(bool otherOrder = false) : fSwap(otherOrder) {}
  void PutWord(nexa::sWORD v);
  void PutLong(nexa::sLONG v);
  void PutTag(uint32_t tag);
  void PutByte(uint8_t v) { fBytes.push_back(v); }
  void PutBytes(const void* data, size_t size);
  void PutString(const nexa::VString& text);  // a 32-bit count of UTF-16 units, then the units
  // Code blocks are written in the stream's order (the lines' own words swapped with it).
  void PutCode(const VQzTokens* code);
  bool IsOtherOrder() const { return fSwap; }
  const std::vector<uint8_t>& GetBytes() const { return fBytes; }

 private:
  std::vector<uint8_t> fBytes;
  bool fSwap;
};

class ATraceStreamReader {
 public:
  ATraceStreamReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
  void SetOtherOrder(bool other) { fSwap = other; }
  bool GetWord(nexa::sWORD& v);
  bool GetLong(nexa::sLONG& v);
  bool GetTag(uint32_t& tag);
  bool GetByte(uint8_t& v);
  bool GetString(nexa::VString& text);
  // A code block; `out` null for one of length 0. False for a negative length or bad code.
  bool GetCode(VQzTokens*& out);
  size_t GetPosition() const { return fPosition; }
  void SetPosition(size_t position) { fPosition = position; }

 private:
  bool Take(void* out, size_t size);
  const uint8_t* fData;
  size_t fSize;
  size_t fPosition = 0;
  bool fSwap = false;
};

// The stream form of a code descriptor: its kind word, then its identifier. Null on reading a kind
// the factory does not know.
void WriteCodeDescriptor(ATraceStreamWriter& stream, const VCodeDescriptor& descriptor);
VCodeDescriptor* NewCodeDescriptorFromStream(ATraceStreamReader& stream, IQzLanguageDatabase* database, bool* outReadError);
