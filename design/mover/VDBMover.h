#pragma once
// The mover of the process: its state (the objects of the current move and every dependency met
// while reading one, the with-dependencies switch, the promise and cancelled flags), the copy of
// objects into a scrap with their dependencies, the paste of a scrap into a database with the
// version check, the conflict step and the fixed import order, and the entry points the design
// environment calls.
//
// A scrap is another program's data: every kind stream and bag is read within its length, and
// an unknown kind, a damaged stream or a newer major version leaves the target untouched.
#include <functional>
#include <vector>

#include "design/mover/VQzObject.h"

namespace nexa {
class VScrap;
class VValueBag;
}  // namespace nexa
class VQzDatabase;
class VLayoutDocument;
class LayoutObject;
enum class LayoutPasteResult;

// --- state ---
// Made when the host database has opened, released when it closes.
void InitMover(VQzDatabase* host);
void ReleaseMover();
VQzDatabase* GetMoverHostDatabase();
VQzObjectList* GetMoverSelection();
VQzObjectList* GetMoverAllObjects();
bool GetMoverWithDependencies();
void SetMoverWithDependencies(bool on);
// The cancelled flag of the last dialog, cleared as it is read.
bool TakeCancelledFlag();
void SetMoverCancelled(bool cancelled);

// The version whose bits 8 to 15 a scrap's header is compared with (the program's own).
nexa::sLONG GetMoverApplicationVersion();
void SetMoverApplicationVersion(nexa::sLONG version);
// The system id of the running process.
nexa::sLONG GetMoverSystemID();

// The conflict dialog; installed by the dialog layer. Answers whether the user accepted.
using MoverDialogRunner = bool (*)(VQzDatabase* target, VQzObjectList& flat, const nexa::VValueBag& header);
void SetMoverDialogRunner(MoverDialogRunner runner);
// The yes/no question before folders are pasted from elsewhere; installed likewise (no
// question: yes).
using MoverConfirmer = bool (*)(const nexa::VString& question);
void SetMoverConfirmer(MoverConfirmer confirmer);
// Told what went wrong with a scrap (a damaged stream, an unknown kind); headless it prints.
using MoverMessenger = void (*)(const nexa::VString& message);
void SetMoverMessenger(MoverMessenger messenger);
void ReportMoverProblem(const nexa::VString& message);

// --- the header ---
bool IsSupportedVersion(const nexa::VValueBag& header);
bool IsFromDatabase(VQzDatabase* database, const nexa::VValueBag& header);
bool IsSameProcess(const nexa::VValueBag& header);
bool IsForeignTransfer(VQzDatabase* target, const nexa::VValueBag& header);
inline bool IsLocalTransfer(VQzDatabase* target, const nexa::VValueBag& header) {
  return !IsForeignTransfer(target, header);
}
VQzDatabase* FindDatabaseByUUID(const nexa::VString& uuid);
// The database of an open object library of that uuid, and whether it is the built-in library
// (installed by the layer that opens libraries); FindDatabaseByUUID asks it after the host and
// its components.
using MoverLibraryFinder = VQzDatabase* (*)(const nexa::VString& uuid, bool* outBuiltIn);
void SetMoverLibraryFinder(MoverLibraryFinder finder);
// The uuid of a database's engine base as text (empty without one).
nexa::VString GetMoverDatabaseUUID(VQzDatabase* database);

// --- the list's scrap operations ---
// The transfer header with "objects" (one SaveToBag per root).
void SaveListToBag(const VQzObjectList& list, VQzDatabase* source, nexa::VValueBag& bag);
// The roots rebuilt from a header into the list; false when the header holds an element that
// cannot be read (the readable ones are kept).
bool LoadListFromBag(VQzObjectList& list, const nexa::VValueBag& bag);
// The kind stream of one kind of the list's tree.
std::unique_ptr<MoverData> BuildDataOfKind(const VQzObjectList& list, const nexa::VString& kind);
bool PutDataOfKind(const VQzObjectList& list, const nexa::VString& kind, nexa::VScrap& scrap);
void PutAllData(const VQzObjectList& list, nexa::VScrap& scrap);
// Attaches the data of every kind the scrap offers; false when a stream is damaged (nothing of
// that kind is then attached).
bool LoadData(const VQzObjectList& list, nexa::VScrap& scrap);
bool LoadDataOfKind(const VQzObjectList& list, const nexa::VString& kind, const MoverData& stream);
bool ReadHeader(nexa::VScrap& scrap, nexa::VValueBag& out);

// --- transfer ---
void CopyObjectsToScrap(const nexa::VString& kind, VQzDatabase* source, const std::vector<nexa::sLONG>& ids,
                        nexa::VScrap* scrap);
void AddSelectedObject(const nexa::VString& kind, VQzDatabase* database, nexa::sLONG id, nexa::VString& ioText,
                       bool several, nexa::VScrap& scrap);
void FinishScrap(VQzDatabase* source, const nexa::VString& text, nexa::VScrap& scrap);
// False when nothing was imported (no header, a newer version, a damaged scrap, cancelled).
bool PasteFromScrap(VQzDatabase* target, nexa::VScrap* scrap, VQzObject* dropTarget);
bool ResolveConflicts(VQzDatabase* target, const nexa::VValueBag& header, bool noDialog);
bool ImportAll(VQzDatabase* target, nexa::VScrap& scrap);
bool ImportAllOfKind(const VQzObjectList& list, VQzDatabase* target, nexa::VScrap& scrap, const nexa::VString& kind,
                     bool withDependencies);
bool ImportOne(VQzDatabase* target, nexa::VScrap& scrap, VQzObject& object, bool withDependencies);
bool IsSameDatabase(VQzDatabase* target, nexa::VScrap& scrap);
// The removal of the original that a replace stored its object beside: run at once outside a
// paste, else kept in the object until the whole paste went in. False when it ran and failed.
bool RemoveReplacedAfterPaste(VQzObject& object, std::function<bool()> remove);
// How to put back the original that a replace writes over in place, kept in the object while a
// paste is under way (a refused paste runs it).
void RestoreReplacedOnRefusal(VQzObject& object, std::function<bool()> restore);
void DuplicateInPlace(const nexa::VString& kind, VQzDatabase* database, const std::vector<nexa::sLONG>& ids,
                      VQzObject* dropTarget);
void DuplicateIntoFolder(const nexa::VString& kind, VQzDatabase* database, nexa::sLONG id, nexa::sLONG folder);

// --- entry points ---
// The explorer's Copy, Duplicate and Paste through the mover.
void InstallMoverInExplorer();
void CopyObject(const nexa::VString& kind, VQzDatabase* database, nexa::sLONG id, nexa::VScrap* scrap);
void DuplicateObject(const nexa::VString& kind, VQzDatabase* database, nexa::sLONG id);
nexa::sLONG CopyMixedObjectsToScrap(const std::vector<VQzDatabase*>& databases, const std::vector<nexa::VString>& kinds,
                                    const std::vector<nexa::sLONG>& ids, nexa::VScrap* scrap);
void DuplicateMixedInPlace(const std::vector<VQzDatabase*>& databases, const std::vector<nexa::VString>& kinds,
                           const std::vector<nexa::sLONG>& ids, VQzObject* dropTarget);
void CopyFieldsToScrap(VQzDatabase* database, const std::vector<nexa::sLONG>& tables,
                       const std::vector<nexa::sLONG>& fields, nexa::VScrap* scrap);
bool CanPasteKind(const nexa::VString& kind, nexa::VScrap* scrap);
bool PasteAllFromScrap(VQzDatabase* target, nexa::VScrap* scrap, VQzObject* dropTarget);
bool PasteKindFromScrap(const nexa::VString& kind, VQzDatabase* target, nexa::VScrap* scrap, VQzObject* dropTarget);
bool PasteKindAndReset(const nexa::VString& kind, VQzDatabase* target, nexa::VScrap* scrap, VQzObject* dropTarget);
bool ListFormsInScrap(std::vector<nexa::sLONG>& outIds, std::vector<nexa::sLONG>& outTables,
                      std::vector<nexa::VString>& outNames, nexa::VScrap* scrap);
bool ListFieldsInScrap(std::vector<nexa::sLONG>& outTables, std::vector<nexa::sLONG>& outFields, nexa::VScrap* scrap);

// --- the form editor's clipboard ---
// After a form's objects went onto the scrap: what they depend on (lists, filters, formats,
// tips, style sheets, pictures; their object methods travel with the objects) goes with them;
// false when they depend on nothing (nothing is written then).
bool CopyFormDependencies(VLayoutDocument& document, nexa::VScrap& scrap, bool selectedOnly);
// Before pasted objects go into the form: what they depend on is imported into the form's
// database (without the dialog when they come from the built-in object library) and the
// objects refer to the copies. Refused when the dialog was cancelled or a dependency could not
// be copied (that is reported): the objects must not be inserted then.
LayoutPasteResult PasteFormDependencies(VLayoutDocument& document, LayoutObject* pasted, nexa::VScrap& scrap);
// The layout documents' copy and paste go through the two above, until ReleaseMover.
void InstallMoverInFormEditor();
