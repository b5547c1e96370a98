// SQL text as the SQL server and the language's SQL blocks receive it: split into tokens, checked
// for a complete statement and parsed into statements, and what a client of the SQL server sends
// on its connection: length-prefixed messages, read as the server reads them.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/SQLWire.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "platform/fundus/VTask.h"

QZ_FUZZ_TARGET(sql_text) {
  using namespace nexa;
  if (size < 1 || size > 1 << 18) return 0;
  const bool wire = (data[0] & 1) != 0;
  data += 1;
  size -= 1;
  if (wire) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    int room = 1 << 20;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    for (size_t at = 0; at < size;) {
      const ssize_t sent = ::send(ends[1], data + at, size - at, MSG_NOSIGNAL);
      if (sent <= 0) break;
      at += size_t(sent);
    }
    ::close(ends[1]);
    VSQLWireStream stream(ends[0], nullptr);
    std::string message;
    for (int messages = 0; messages < 64 && stream.ReadMessage(message); ++messages) {
    }
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const SQLToken& token : TokenizeSQL(text)) SQLTokenText(text, token);
  VString unicode;
  unicode.FromUTF8(std::string_view(text));
  IsCompleteSQLStatement(unicode);
  std::vector<VSQLStatement> statements;
  VString message;
  sLONG start = 0, end = 0;
  ParseSQLText(unicode, statements, message, start, end);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
