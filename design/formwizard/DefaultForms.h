#pragma once
// A table's default forms: when a table about to be shown has no input and output form, an input
// form (a page form for the screen) and an output form (a list form for the screen) are made from
// templates with every visible field, silently or after asking, and become its current forms.
#include "design/formwizard/ADialQz.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VFormInfo;
class VFormList;

// What the caller remembers of the answers for the tables that follow.
enum : nexa::sWORD {
  kDefaultFormsAsk = 0,
  kDefaultFormsYesForAll = 1,
  kDefaultFormsNoForAll = 2,
};

// The user preference, under "general/automatisms": 1 never make them, 3 always, any other value
// ask (2 by default).
constexpr const char* kAutomatismsPath = "general/automatisms";
constexpr const char* kAutomaticFormCreationKey = "automatic_form_creation";
constexpr nexa::sLONG kAutomaticFormCreationDefault = 2;

// The key of the table's form the user mode shows as its input or output form: the selected
// one, else the first of the kind (for the output, else one with bands), else the first; 0 for
// none.
nexa::sLONG FindTableDefaultForm(const VFormList& forms, bool output);
// The table's two forms made when they are wanted (answer state null: without asking) and
// recorded as its selected and current forms; true when forms were wanted. The template names
// (null: the remembered templates) name the samples of the output and the input form.
bool EnsureDefaultForms(VDBQzTableProxy* table, void* parentWindow, nexa::sWORD* ioAnswer,
                        const char* outputTemplate, const char* inputTemplate);
// The output (list) or input (page) form of the table's visible fields, from the template of that
// name or the remembered one: its form-list entry (the caller releases it), null when the table
// has no suitable field or the template cannot make it (then a message names the template).
VFormInfo* CreateDefaultForm(VDBQzTableProxy* table, bool output, const char* templateName);
// The default forms of a table a plug-in made, without asking, from the templates of these names
// (empty: the remembered ones).
void MakePluginTableForms(VDBQzTableProxy* table, const nexa::VString& outputTemplate,
                          const nexa::VString& inputTemplate);
// A form of the kind (1 page, 2 list) with the fields given (table numbers, 0 the table's own, and
// field numbers) from the template id, stored under the name in the table's form list.
VFormInfo* CreateFormFromFields(VDBQzTableProxy* table, nexa::sLONG count, const nexa::sWORD* tables,
                                const nexa::sWORD* fields, nexa::sLONG kind, nexa::sLONG templateID,
                                const nexa::VString& name);

// "Create Default Forms": Run answers 0 cancelled, 1 "bOK", 2 "bYesForAll", 3 "bNoForAll".
class ADialCreateDefaultForms : public ADialQz {
 public:
  explicit ADialCreateDefaultForms(VDBQzTableProxy* table) : ADialQz("Create Default Forms"), fTable(table) {}
  // The answer an ending hit gives.
  static nexa::sLONG AnswerOfHit(const nexa::VString& hit, bool cancelled);

 protected:
  void PrepareVariables() override;
  nexa::sLONG HandleHit(nexa::sLONG page, const nexa::VString& hit, bool cancelled, bool& done) override;

 private:
  VDBQzTableProxy* fTable;
};
