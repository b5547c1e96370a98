#pragma once
// The Web Services wizard: a design window on the form "SoapWizard" in which a developer names a
// WSDL document (an address, or a local file), browses its services and operations, adjusts the
// parameter rows of one operation and creates a project method that calls it.
//
// The proxy method's text hands the "in" parameters to the outside service, calls it and copies
// the "out" values into its result or into process variables. Everything that comes from the
// foreign WSDL (names, types, action, namespace, address) goes into the text between quotes,
// escaped; the method and its variables are named only by identifiers.
#include <memory>
#include <string>
#include <vector>

#include "lists/VTree.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VQzDatabase;
class VQzDialog;
class WSDLAnalyzer;
class WSDL_Definition;
class WSDL_OperationInfo;
struct WSDL_ArgumentInfo;

struct SOAPProxyRow {
  std::string fName;
  std::string fType;
  std::string fDirection;  // "in" or "out"
};

struct SOAPProxyRequest {
  std::string fMethodName;
  std::vector<SOAPProxyRow> fRows;
  std::string fWSDLAddress;
  std::string fSoapAction;
  std::string fNamespace;
  std::string fMethodURL;
  std::string fOperationName;
  int fStyle = 0;                 // 4 document style
  std::string fFirstInputElement;  // document style: the element the input is
  std::string fPrefix = "proxy_";  // the web settings' "wizard_method_prefix"
};

class ASOAPWizardDelegate : public IQzDialogDelegate {
 public:
  // Methods are created in the database; their names begin with the prefix.
  ASOAPWizardDelegate(VQzDatabase* database, std::string prefix);
  virtual ~ASOAPWizardDelegate();

  // --- the dialog's life ---
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;
  // No cancel while an analysis runs.
  bool CanCancel(VQzDialog*) override { return !fBusy; }
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  void ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;

  // --- the wizard's steps ---
  // Kinds 1-6 name the step in the status text; a percent above 100 leaves the thermometer.
  void ShowProgress(VQzDialog* dialog, int kind, int percent);
  void AnalyzeAddress(VQzDialog* dialog, const std::string& address);
  // The services list's selection changed.
  void SelectionChanged(VQzDialog* dialog);
  // Creates the method the fields describe; its id, or 0 (the reason alerted).
  nexa::sLONG CreateMethod(VQzDialog* dialog);

  // The rows of one argument: a document-style element expanded into its leaves (paths as names,
  // types without prefix), else the argument as it stands.
  static void AddParameterRows(const WSDL_Definition& definition, const WSDL_OperationInfo& entry,
                               const WSDL_ArgumentInfo& argument, const char* direction, std::vector<SOAPProxyRow>& rows);
  // The address history keeps at most 15 addresses, oldest first; one already there stays where it is.
  static void RememberAddress(std::vector<std::string>& history, const std::string& address);
  // The services of the definition, each with its distinct operation names in ascending order.
  static void FillServicesList(const WSDL_Definition& definition, VTree& list);

  const std::vector<std::string>& GetHistory() const { return fHistory; }
  bool IsBusy() const { return fBusy; }
  WSDLAnalyzer* GetAnalyzer() const { return fAnalyzer.get(); }
  // The services list shown (null before the window opened).
  VTree* GetServicesList() const { return fServices.Get(); }

  // The method's text; false with the reason when the method name or the prefix is no identifier.
  static bool GenerateProxyMethod(const SOAPProxyRequest& request, std::string& text, std::string& error);
  // Letters, digits and "_", not beginning with a digit.
  static bool IsIdentifier(const std::string& name);
  // The text between double quotes as the language reads it back unchanged.
  static std::string Quoted(const std::string& text);

 private:
  void ReadRows(VQzDialog* dialog, std::vector<SOAPProxyRow>& rows);
  void WriteRows(VQzDialog* dialog, const std::vector<SOAPProxyRow>& rows, nexa::sLONG selected);
  void RowClicked(VQzDialog* dialog);
  void ClearMethodFields(VQzDialog* dialog);
  void ShowAnalysisError(VQzDialog* dialog, int error, bool fromFile);
  void Browse(VQzDialog* dialog);

  VQzDatabase* fDatabase;
  std::string fPrefix;
  nexa::VRefPtr<VTree> fServices;
  std::string fCurrentOperationName;
  WSDL_OperationInfo* fCurrentOperation = nullptr;  // of the analyzer's model
  std::unique_ptr<WSDLAnalyzer> fAnalyzer;
  std::string fCurrentAddress;
  bool fBusy = false;
  std::vector<std::string> fHistory;  // oldest first
};

// A new project method of that name holding the text, imported as a method text file is; its id,
// or 0 when the text is refused or a method of that name exists.
nexa::sLONG CreateProjectMethod(VQzDatabase& database, const nexa::VString& name, const nexa::VString& text);

// Opens the wizard on the database, or brings the open one to the front.
void OpenSoapWizard(VQzDatabase* database);
// The open wizard's dialog, or null.
VQzDialog* GetSoapWizard();
// Closes the open wizard, as its Cancel button would.
void CloseSoapWizard();
