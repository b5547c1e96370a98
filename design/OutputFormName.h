#pragma once
// The output form that the application uses for a table, named by the form commands.
#include "platform/fundus/VString.h"

class VDBLanguageContext;
class VDBQzTableProxy;

// Receives the form name (localized) and its table; installed by the application.
using OutputFormHandler = void (*)(VDBLanguageContext* context, const nexa::VString& name, VDBQzTableProxy* table);
// The previous handler; null: names go nowhere.
OutputFormHandler SetOutputFormHandler(OutputFormHandler handler);

// A name that is a localization reference (":xliff:" and a key) becomes the localized text of
// the database of the context, when it has one; the name and the table then go to the
// application's handler. Answers the name passed on.
nexa::VString UseOutputFormName(VDBLanguageContext* context, const nexa::VString& name, VDBQzTableProxy* table);
