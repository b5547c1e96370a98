#pragma once
// The language as qzbuild loads it (catalog, keywords, constants, fixed international settings)
// and a small structure for the names code may use: what the targets of method code, formulas
// and page tags read against.
//   [Customers] 1 ID, 2 Name, 3 City    [Invoices] 1 Number, 2 Total, 3 Lines (subtable: 1 Product)
//   methods "Compute Total" and "Web Entry" (action URL)
class VInMemoryDatabase;

// Once per run; aborts when the program's resources cannot be read (a target would test nothing).
VInMemoryDatabase& QzFuzzLanguageStructure();
