#pragma once
// The vocabulary the inventory reports share: ledger kinds (which documents a report reads),
// tax modes, the value kinds of a column, the grouping dimensions, report and column titles
// and the tag letters by which report formulas name the inventory code tables. What is
// offered depends on the inventory parameters 0 (taxpayer), 1 (ledger link) and 5 (the
// warehouse keeper confirms movements).

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

// "0业务账", "1仓库账" (when allowed and parameter 5 is set), "2核后账", "3会计账" (with the
// ledger link): the entries on offer, each beginning with its kind's digit.
QStringList ListLedgerKinds(bool allowWarehouse, CKxDatabase* db = nullptr);
// A kept kind that is not on offer: 1 becomes 0, 3 becomes 2; an unknown one 0.
int NormalizeLedgerKind(int kind, bool allowWarehouse, CKxDatabase* db = nullptr);
// "含税", "不含税", "税额"; a small-scale taxpayer (parameter 0 zero) has only the first.
QStringList ListTaxModes(CKxDatabase* db = nullptr);
int NormalizeTaxMode(int mode, CKxDatabase* db = nullptr);

// The value kinds of a report column of a business kind and side: ids 0 cost, 1 sales (or
// retail, transfer), 2 margin; `form` 0 the column name, 1 the price, 2 the amount. The
// number of kinds.
int ListValueKinds(bool noCost, int kind, int sign, QList<int>* ids, QStringList* names, int form);

// Grouping dimensions 0-7 of the grouped reports: the label for a document type (empty for
// a dimension outside 0..7 or one the type lacks) and the column ("LNO", "FDO", "FNO",
// "FNO2", "CHZ", "CHD", "OPR1", "OPR5"; empty outside 0..7).
QString GetGroupingDimensionLabel(int docClass, int kind, int sign, int dim);
QString GetGroupingDimensionColumn(int dim);

int GetReportValueColumnCount(CKxDatabase* db = nullptr);
QString GetReportValueColumnTitle(int index, CKxDatabase* db = nullptr);
QString GetStockReportTitle(int type);

// The 20 tag letters of report formulas; a position past 19 gives "R".
QString GetFormulaTagLetter(int position);
int FindFormulaTagLetter(const QString& letter);

class CKxTab;
// The code table of a grouping dimension for a document type, new and owned by the caller
// (dims 0-3 the type's own tables, 4 classes, 5 categories, 6-7 operators), with its kind in
// `tableKind` (set to 0 first); null outside 0..7.
CKxTab* CreateGroupingDimensionTable(int docClass, int kind, int sign, int dim, int* tableKind);
// The code table a formula tag letter names, new and owned by the caller, with its kind
// (0 when it has none); an empty letter is the untagged part (the catalogue); null for a
// letter without a table.
CKxTab* GetFormulaTagTable(const QString& letter, int* tableKind);
