#pragma once
// One statement of a SQL text as the SQL component runs it. Parsing splits the text at its
// semicolons, takes the host references of the language out of each statement (inputs become
// the numbered parameters ?1, ?2...; the references after a SELECT's INTO become outputs) and
// reads enough of the statement to run it: a query goes to SQLite as it is; INSERT, UPDATE and
// DELETE are taken apart so that their records are written by the engine; transaction
// statements drive the engine's transactions; EXECUTE IMMEDIATE names the text to run instead.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

enum SQLVerb : uBYTE {
  kSQLSelect,            // SELECT, VALUES, WITH ... SELECT, EXPLAIN
  kSQLInsert,
  kSQLUpdate,
  kSQLDelete,
  kSQLBegin,             // BEGIN, START TRANSACTION
  kSQLCommit,            // COMMIT, END
  kSQLRollback,
  kSQLExecuteImmediate,
  kSQLReplicate,         // REPLICATE: the records of a table changed since a stamp
  kSQLCreateTable,       // CREATE TABLE [IF NOT EXISTS] name (column type [NOT NULL] [UNIQUE], ...)
  kSQLAddColumn,         // ALTER TABLE name ADD [COLUMN] column type [NOT NULL] [UNIQUE]
};

// A column of CREATE TABLE or ALTER TABLE ADD: its type as written (upper case, words joined by
// one space) and the length in parentheses (0 without).
struct VSQLColumnDefinition {
  std::string name;
  std::string type;
  sLONG length = 0;
  bool notNull = false;
  bool unique = false;
};

// Statement kinds as the language's SQL layer tells them apart.
enum : sLONG { kSQLKindExecuteImmediate = 0, kSQLKindReplicate = 1, kSQLKindStructure = 5, kSQLKindPlain = 6 };

// The computed columns a REPLICATE may name beside the table's fields: what the change did
// (kSQLChangeSaved or kSQLChangeDeleted), its stamp, and the record's number.
constexpr const char* kSQLReplicateAction = "ROW_ACTION";
constexpr const char* kSQLReplicateStamp = "ROW_STAMP";
constexpr const char* kSQLReplicateRecord = "ROW_RECORD";
enum : sLONG { kSQLChangeSaved = 1, kSQLChangeDeleted = 3 };

struct VSQLStatement {
  VString text;     // as written, for messages
  sLONG textStart = 0;  // where it starts in the parsed text, in UTF-16 units
  sLONG kind = kSQLKindPlain;
  SQLVerb verb = kSQLSelect;
  std::vector<VString> inputs;   // one per parameter ?N, in order: "$x", "<>x", "x", "[Table]Field"
  std::vector<VString> outputs;  // the INTO references of a SELECT
  std::string sql;               // the statement for SQLite (a query, or the whole DML text)

  // INSERT, UPDATE, DELETE, with their parameters already numbered.
  std::string with;              // the statement's own common table expressions, without WITH
  bool recursive = false;
  std::string table;             // the table written after INTO, UPDATE or FROM
  std::string alias;             // its alias, or empty
  std::vector<std::string> columns;      // INSERT: the column list; UPDATE: the columns set
  std::vector<std::string> expressions;  // UPDATE: the expression of each column
  std::string source;            // INSERT: VALUES ... or SELECT ...; empty for DEFAULT VALUES
  // INSERT whose source is one VALUES row of inputs only: the input number (from 1) of each
  // value, so that the row needs no query; empty otherwise.
  std::vector<sLONG> valueInputs;
  std::string where;             // UPDATE, DELETE, REPLICATE: the condition, or empty

  // REPLICATE columns FROM table [WHERE condition] FOR [REMOTE] STAMP expression
  //   [LIMIT expression [OFFSET expression]] [LATEST [REMOTE] STAMP :ref] INTO :targets
  // gives the rows of the records changed at or after the stamp, oldest change first (deleted
  // records with empty fields), and the table's last stamp into the LATEST reference.
  // `columns` holds the names ("*": every field), `source` the stamp expression.
  std::string limit;
  std::string offset;
  VString latestOutput;          // the reference after LATEST STAMP, or empty

  // CREATE TABLE, ALTER TABLE ADD (statements of kind kSQLKindStructure).
  std::vector<VSQLColumnDefinition> definitions;
  bool ifNotExists = false;

  // The project methods the statement calls ({FN Name(...) AS type}), in the order written,
  // each with the range of its call in the parsed text (UTF-16 units from 0).
  struct MethodCall {
    std::string name;  // UTF-8
    sLONG start = 0;
    sLONG end = 0;
  };
  std::vector<MethodCall> methodCalls;

  // A query of the form SELECT * FROM table [WHERE ...] [ORDER BY ...]: its table, whose
  // record numbers the result keeps. Empty for any other statement.
  std::string selectionTable;
};

// The statements of a text. On failure: 'SQLS' 1301 with a message and the range of the text
// (in UTF-16 units from 0) where reading stopped; the list is then empty. A text without any
// statement gives an empty list and no error.
VError ParseSQLText(const VString& text, std::vector<VSQLStatement>& out, VString& outMessage, sLONG& outStart,
                    sLONG& outEnd);

}  // namespace nexa
