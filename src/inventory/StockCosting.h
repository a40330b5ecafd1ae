#pragma once
// Costing of outbound stock documents: one document on the pages as they are stored, and the
// monthly run that recomputes every outbound document from a month on, date by date in
// document order, each on pages that already hold the new costs of the ones before it.

#include "StockDocEngine.h"

#include <QHash>
#include <QString>

class CKxDatabase;

// The cost method (`Ben`) of the catalogue items named in `codes` (empty: all); FALSE when
// it could not be read. Items missing from the catalogue are costed by moving average.
[[nodiscard]] bool ReadItemCostMethods(CKxDatabase* db, const QStringList& codes, QHash<QString, int>* methods);

// Recomputes and stores the costs of the class-0 document held in `doc` (reloaded by its key
// when `reload`), with its transfer-in, in one transaction opened or joined. 1 costed and
// stored; 0 skipped (no cost step, not found, voided, a cost voucher on it or on its
// transfer-in); -1 failed, nothing stored, the reason in `msg`.
int CostDocument(CStockDocEngine& doc, CKxDatabase* db, bool reload, QString* msg = nullptr);

// The monthly run from `fromMonth` (YYYYMM). Asks first when outbound documents of the period
// already have a cost voucher (No is the default). Needs right "70"; runs under the write lock
// in one transaction, reading the lines in one statement and each page once. `msg` gets the
// result text, naming the documents whose cost could not be computed. The number of documents
// costed, or -1 when refused, cancelled or failed (nothing changed).
int CostOutboundDocumentsFromMonth(CKxDatabase* db, const QString& fromMonth, QString* msg);
