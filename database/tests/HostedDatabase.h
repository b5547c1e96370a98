#pragma once
// A host database object over an engine base, with its language runtime and a process record
// whose language state (a main language context over a base context) a test uses as the current
// process's (remote: the application of a client of a server). Both use gtest assertions: call
// them under ASSERT_NO_FATAL_FAILURE.
#include <gtest/gtest.h>

#include <memory>

#include "app/base/taskuser.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/storex/CDBQzBase.h"

namespace hosted_database {

inline void OpenHostedDatabase(nexa::CDBQzBase* engine, nexa::VRefPtr<VDatabaseStartupParameters>& parameters,
                               nexa::VRefPtr<VQzDatabase_application_impl>& database,
                               std::unique_ptr<taskuser>& process, bool remote = false) {
  parameters = nexa::VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  database = nexa::VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(parameters.Get(), false, remote));
  ASSERT_TRUE(database->SetEngineDatabase(engine));
  VQzDatabase::SetCurrentDatabase(database.Get());
  ASSERT_TRUE(database->Init_LanguageRuntime());
  process = std::make_unique<taskuser>(false, nexa::VString("main"), 0, 0);
  process->SetProcessNumber(1);
  ASSERT_TRUE(database->InitProcessLanguage(process.get()));
}

inline void CloseHostedDatabase(nexa::VRefPtr<VQzDatabase_application_impl>& database,
                                std::unique_ptr<taskuser>& process) {
  if (process) ReleaseProcessLanguage(process.get());
  process = nullptr;
  database = nullptr;
  VQzDatabase::SetCurrentDatabase(nullptr);
}

}  // namespace hosted_database
