#pragma once
// The language's open documents and remembered folders, one table of each per application:
// a document opened in one process can be used and closed in another by its reference number.
#include <map>
#include <memory>

#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VFolder;
}

class VQzFileManager : public nexa::VRefCountable {
 public:
  VQzFileManager();

  // The smallest free number from 1 (the description's own number when it is registered
  // already). The manager takes the description over; the owner process's end closes it.
  nexa::sLONG RegisterFileDesc(nexa::VFileDesc* description, nexa::sLONG ownerProcess = 0);
  // Null for an unknown number.
  nexa::VFileDesc* GetFileDesc(nexa::sLONG number) const;
  // Closes the file and frees the number; an unknown number does nothing.
  void CloseDocument(nexa::sLONG number);
  // Closes the documents a process opened (at the end of the process).
  void CloseDocumentsOf(nexa::sLONG process);
  nexa::sLONG CountDocuments() const { return nexa::sLONG(fDocuments.size()); }

  void SetRememberedPath(nexa::sLONG number, const nexa::VFilePath& path);
  // A new folder (one reference, the caller's) when a folder path is stored under the number.
  nexa::VFolder* GetRememberedFolder(nexa::sLONG number) const;
  // The stored path; whether it is a valid one (false when nothing is stored).
  bool HasRememberedPath(nexa::sLONG number, nexa::VFilePath& out) const;

  // The file or folder a method's path text designates. A full path stands as given; any other
  // text is taken inside the base folder, which it may not leave. False, with an empty path, for
  // an empty text or one that leaves the base folder.
  static bool ResolveDocumentPath(const nexa::VString& text, const nexa::VFilePath& baseFolder, nexa::VFilePath& out);

  // Called with a document's number and file just before it closes, while it can still be
  // written: what works on open documents (the XML event readers and writers) lets go of it.
  using ClosingObserver = void (*)(nexa::sLONG number, nexa::VFileDesc* description);
  static void SetClosingObserver(ClosingObserver observer);

 protected:
  ~VQzFileManager() override;

 private:
  struct Document {
    std::unique_ptr<nexa::VFileDesc> description;
    nexa::sLONG owner;
  };
  std::map<nexa::sLONG, nexa::VFilePath> fRememberedFolders;
  std::map<nexa::sLONG, Document> fDocuments;
};
