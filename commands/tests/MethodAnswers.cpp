#include "commands/tests/MethodAnswers.h"

#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"

double RunMethod(DatabaseCommandRunner& db, const std::string& text) {
  double error = db.Run(text);
  EXPECT_NE(error, -1) << text << ": " << db.ParseErrors();
  return error;
}

std::string NumbersAfter(DatabaseCommandRunner& db, const std::string& text, std::initializer_list<const char*> names) {
  EXPECT_EQ(RunMethod(db, text), 0) << text;
  std::string out;
  for (const char* name : names) out += (out.empty() ? "" : " ") + std::to_string(long(db.Number(name)));
  return out;
}
