#pragma once
// The one start of the processes that run a project method or a form for the user: New process,
// a menu item's new process, a form run in a process of its own, the method dialog's.
#include <cstddef>
#include <functional>

#include "platform/fundus/Kernel.h"

class VQzDatabase;
class taskuser;
namespace nexa {
class VString;
}

// What such a process runs once its language is set up.
using LanguageProcessBody = std::function<void(taskuser& record, VQzDatabase& database)>;

// The processes of the application bar's items and of forms run in their own process.
constexpr nexa::sLONG kMenuProcessKind = 2;
constexpr nexa::sLONG kMenuProcessOptions = 15;
// Stack sizes given by methods were sized for another machine; recursion needs far more here,
// and pages are only taken as they are touched.
constexpr size_t kLanguageProcessStack = 64 * 1024 * 1024;

// Starts a language process (CreateLanguageProcess). In it, with a current database: the
// process's language is set up unless it has one, the body runs, then the forms it left open keep
// the process alive until they close. The process owns the body. Its number, or -1 (the body is
// dropped unrun).
nexa::sLONG StartLanguageProcess(const nexa::VString& name, nexa::sLONG kind, nexa::sLONG options, size_t stack,
                                 LanguageProcessBody body);

// The body that runs the project method of that name with no parameters (the count as
// RunProjectMethodByName takes it).
LanguageProcessBody RunsProjectMethod(const nexa::VString& method, nexa::sLONG count);
