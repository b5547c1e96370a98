#pragma once
// The SQL session of a process's current SQL block (or of a running query by SQL): the session
// that the SQL server opened for it, the error that stops the block, and the data source the
// block runs on when it is not the SQL server of this machine. Reference counted: the process's
// slots and the commands that use it retain it.
#include <memory>

#include "platform/fundus/VString.h"

class VDBLanguageContext;
namespace nexa {
class CSQLQzConnection;
}

class VBeginEndSQLSession : public nexa::VRefCountable {
 public:
  // Made before any session exists; a named block connection starts at -100.
  static constexpr nexa::sLONG8 kNoSession = (nexa::sLONG8(-1) << 32) | nexa::uLONG(-200);
  static constexpr nexa::sLONG8 kNamedConnection = (nexa::sLONG8(-1) << 32) | nexa::uLONG(-100);

  explicit VBeginEndSQLSession(nexa::sLONG8 sessionID = kNoSession);

  nexa::sLONG8 GetSessionID() const { return fSessionID; }
  void SetSessionID(nexa::sLONG8 id) { fSessionID = id; }
  // Whether the id names a session the SQL server opened (the -200 and -100 marks do not).
  bool HasServerSession() const { return fSessionID > 0; }
  nexa::VError GetLastError() const { return fLastError; }
  void SetLastError(nexa::VError error) { fLastError = error; }
  const nexa::VString& GetSourceName() const { return fSourceName; }
  void SetSourceName(const nexa::VString& name) { fSourceName = name; }

  // The SQL server the block's statements go to when it is not this machine's: the session's
  // own connection, else the one of the process's SQL login (which the login owns).
  nexa::CSQLQzConnection* GetRemoteConnection() const;
  void SetRemoteConnection(std::unique_ptr<nexa::CSQLQzConnection> connection);
  nexa::CSQLQzConnection* GetLoginConnection() const { return fLoginConnection; }
  void SetLoginConnection(nexa::CSQLQzConnection* connection) { fLoginConnection = connection; }

 protected:
  ~VBeginEndSQLSession() override;

 private:
  nexa::sLONG8 fSessionID;
  nexa::VError fLastError = 0;
  nexa::VString fSourceName;
  std::unique_ptr<nexa::CSQLQzConnection> fRemote;
  nexa::CSQLQzConnection* fLoginConnection = nullptr;
};

// The process's two session slots, on any language context of the process. Readers answer the
// session retained (null when none); writers retain the new one and release the old one, and
// do nothing when it is already there.
nexa::VRefPtr<VBeginEndSQLSession> GetBlockSQLSession(VDBLanguageContext* context);
void SetBlockSQLSession(VDBLanguageContext* context, VBeginEndSQLSession* session);
nexa::VRefPtr<VBeginEndSQLSession> GetQuerySQLSession(VDBLanguageContext* context);
void SetQuerySQLSession(VDBLanguageContext* context, VBeginEndSQLSession* session);

// Whether a data source text names a remote SQL server ("IP:" or "QZ:", in any case).
bool IsRemoteSourceName(const nexa::VString& text);
