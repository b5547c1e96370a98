#pragma once
// What the compiled-code runtime asks of the database (or component) whose code it runs. The
// database object implements it; the resource read is the heart of it, the rest has neutral
// answers for a database without components, plug-ins or server.
#include <cstdint>
#include <vector>

#include "platform/fundus/VString.h"

class IQzLanguageDatabase;
class VDBLanguageContext;
class VDBLanguageRoot_compiled;
class VQzPlugin;

class ICompiledCodeDatabase {
 public:
  virtual ~ICompiledCodeDatabase() = default;

  // Reads the resource of that type and id into `data`: 0 when found, else an error code.
  // `option` is 1 when a method's code is read only for its signature.
  virtual nexa::sWORD ReadResource(nexa::OsType type, nexa::sLONG id, nexa::sLONG option,
                                   std::vector<uint8_t>& data) = 0;
  virtual void GetName(nexa::VString& name) const = 0;
  // The same database as the language roots see it; null when it has no such face.
  virtual IQzLanguageDatabase* GetLanguageDatabase() { return nullptr; }
  // Of the host when this is a component.
  virtual bool IsUnicodeMode() const { return true; }
  // The database is the client side of a remote server.
  virtual bool IsApplicationConstructFlagSet() const { return false; }
  // Identifiers of the project methods that run on the server.
  virtual void CollectServerMethodIds(std::vector<nexa::sLONG>& /*ids*/) const {}

  // Components: this database's number among the databases of a process (0 for the host), and
  // a component of this database found by name.
  virtual nexa::sLONG GetComponentNumber() const { return 0; }
  virtual nexa::sLONG CountSubDatabases() const { return 0; }
  virtual ICompiledCodeDatabase* FindComponentByName(const nexa::VString& /*name*/) { return nullptr; }
  // The compiled root of this database's language root, or null.
  virtual VDBLanguageRoot_compiled* GetCompiledRoot() { return nullptr; }

  // Runs the error-handling method of the context's database with that code.
  virtual void CallErrorHandler(VDBLanguageContext* /*context*/, nexa::sLONG /*code*/) {}
  // The source text of line n (from 1) of a method's tokenised code; false when there is none.
  virtual bool GetMethodLineText(nexa::sLONG /*methodId*/, nexa::sLONG /*line*/, nexa::VString& /*text*/) {
    return false;
  }

  // The database's plug-in list; false when it has none.
  virtual bool HasPluginList() const { return false; }
  virtual VQzPlugin* FindPluginByName(const nexa::VString& /*name*/) { return nullptr; }
  virtual VQzPlugin* FindPluginById(nexa::sLONG /*identifier*/) { return nullptr; }
};
