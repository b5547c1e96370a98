#pragma once
// The outcome codes of the build operations and the build's XML log ("BuildApplicationLog":
// one "Log" element a message with MessageType, Target, CodeDesc, CodeId and Message).
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "resources/VXmlPrefs.h"

// Outcome codes of the build operations (the internal numbering).
enum : nexa::sLONG {
  kBuild_NoError = 0,
  kBuild_InvalidAppName = 33,
  kBuild_CreatePackageError = 34,
  kBuild_InvalidFolder = 40,
  kBuild_BadTarget = 69,
  kBuild_ProjectXMLNotFound = 70,
  kBuild_CouldNotOpenResourceFile = 72,
  kBuild_InfoPlistNotFound = 73,
  kBuild_CopyFileError = 74,
  kBuild_ApplicationTargetFailed = 77,
  kBuild_ClientServerTargetFailed = 78,
  kBuild_CannotDeleteFolder = 79,
  kBuild_NotBuildAppXML = 110,
  kBuild_CurrentVersionNotPositive = 120,
  kBuild_VersionNumbersNotPositive = 121,
  kBuild_VersionNotInRange = 122,
  kBuild_FileNotFound = -43,
};

// Message types and targets of the log.
enum : nexa::sLONG { kBuildMessage_Error = 0, kBuildMessage_Warning = 1, kBuildMessage_Comment = 2 };
enum : nexa::sLONG {
  kBuildTarget_Compilation = 0,
  kBuildTarget_Application = 1,
  kBuildTarget_ClientServer = 3,
  kBuildTarget_Common = 4,
  kBuildTarget_Component = 5,
};

// The published code of an internal one (13 "UNKNOWN_ERROR" for a code not in the table), and
// its name when asked.
nexa::sLONG GetBuildResultName(nexa::sLONG code, nexa::VString* outName);

// The current local time as "YYYY-MM-DDThh:mm:ss"; empty when it cannot be had.
nexa::VString GetLogTimeStamp();

// One entry of the log as the preferences write it.
class VXmlLogComplex : public VXmlComplexNode {
 public:
  VXmlLogComplex() : VXmlComplexNode(nexa::VString("Log"), 5) {}
  VXmlComplexNode* NewInstance() const override { return nullptr; }  // entries are not read back
  bool GetItemName(nexa::sLONG index, nexa::VString& outName) const override;
  void GetItemValue(nexa::sLONG index, nexa::VString& outValue) const override;
  void SetItemValue(nexa::sLONG, const nexa::VString&) override {}

  void SetTarget(const nexa::VString& text) { fTarget = text; }
  void SetMessageType(const nexa::VString& text) { fMessageType = text; }
  void SetMessage(const nexa::VString& text) { fMessage = text; }
  void SetCodeDesc(const nexa::VString& text) { fCodeDesc = text; }
  void SetCodeId(nexa::sLONG code) { fCodeId = code; }

 private:
  nexa::VString fTarget, fMessageType, fMessage, fCodeDesc;
  nexa::sLONG fCodeId = 0;
};

class LogBuild : public nexa::VObject {
 public:
  // An earlier log at the path is replaced when this one is saved.
  explicit LogBuild(const nexa::VString& path);
  ~LogBuild() override;

  void AddMessage(nexa::sLONG code, nexa::sLONG type, nexa::sLONG target, const nexa::VString& message,
                  bool addTimeStamp);
  // Entries from 1; empty outside.
  nexa::VString GetTarget(nexa::sLONG index) const;
  nexa::VString GetMessageType(nexa::sLONG index) const;
  nexa::VString GetMessage(nexa::sLONG index) const;
  nexa::sLONG GetCount() const { return nexa::sLONG(fMessages.size()); }
  bool HasErrors() const { return fHasErrors; }
  // Written whole through a temporary file.
  nexa::VError Save();

 private:
  std::unique_ptr<VXmlPrefsFile> fDocument;
  nexa::VTime fStart;
  bool fHasErrors = false;
  std::vector<nexa::VString> fTargets;
  std::vector<nexa::sLONG> fCodes;
  std::vector<nexa::VString> fCodeNames;
  std::vector<nexa::VString> fTypes;
  std::vector<nexa::VString> fMessages;
};
