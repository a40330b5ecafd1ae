#pragma once
// Item ledger pages: the stored stock lines of one item in the order of time, built in memory
// (there is no balance table), with the document being saved or removed put in its place.
// On a cost page (unit, warehouse, item, batch, expiry, identity) outbound lines are costed by
// the item's method: 0 moving average, 1 first-in-first-out, 2 individual valuation. On an
// identity page (item, batch, expiry, identity, any unit and warehouse) one unit is followed
// through all its movements.
//
// Pages match their keys exactly: a prefix match would put item "A1" on the page of "A".

#include "StockDocEngine.h"

#include <QList>
#include <QString>
#include <QVariantList>

class CKxDatabase;

// Line change codes of a document being checked (the command ids of new, edit and delete).
constexpr int kLineAdded = 43004;
constexpr int kLineChanged = 43006;
constexpr int kLineDeleted = 43007;

// The condition (beginning with "Where ") that selects stock line rows; values go into
// `params`. Mode 0 every line, 1 confirmed by the warehouse keeper (when that step is used),
// 2 reviewed, 3 and above with a voucher. An empty filter sets no condition; the unit takes its
// sub-units and the rows without a unit; warehouse, item, batch, expiry and identity match as
// prefixes. The expiry range: from = to a prefix, else from on, else up to `expiryTo`.
QString BuildStockLineFilterRange(QVariantList* params, int mode, const QString& unit, const QString& warehouse,
                                  const QString& itemClass, const QString& category, const QString& item,
                                  const QString& batch, const QString& expiryFrom, const QString& expiryTo,
                                  const QString& identity, CKxDatabase* db = nullptr);
QString BuildStockLineFilter(QVariantList* params, int mode, const QString& unit, const QString& warehouse,
                             const QString& itemClass, const QString& category, const QString& item,
                             const QString& batch, const QString& expiry, const QString& identity,
                             CKxDatabase* db = nullptr);

// A record in messages: "年初余额" for an opening row, else its period, its unit when it is
// not `unit`, its type and number.
QString DescribePageRecord(const CStockDocEngine& record, const QString& unit);

// The text naming an item on a page: its code, and its identity number after a blank.
QString PageItemText(const CStockDocEngine& line);

// Loads the cost page (or with `identityPage` the identity page) of `line` from the class-0
// lines, voided documents left out; FALSE when it could not be read.
[[nodiscard]] bool LoadStockPage(CKxDatabase* db, const CStockDocEngine& line, bool identityPage,
                                 CStockDocEngineArray* page);
// Whether `record` belongs on the cost page (identity page) of `key`.
bool IsOnPage(const CStockDocEngine& record, const CStockDocEngine& key, bool identityPage);

// The number of page records that come before `line`.
int FindPagePosition(const CStockDocEngine& line, const CStockDocEngineArray& page);
// Removes every record of `doc`'s document; how many were removed.
int RemoveDocumentFromPage(const CStockDocEngine& doc, CStockDocEngineArray& page);
// Inserts the lines of `lines` that belong on `key`'s page at the place of the first line of
// `lines`, in their order; how many were inserted.
int InsertDocumentLinesIntoPage(const CStockDocEngineArray& lines, const CStockDocEngine& key, bool identityPage,
                                CStockDocEngineArray& page);

// The balance of a page up to a record, kept by a caller that costs one page in the order of
// time so that each record is added once. `next` is the first record not yet in `balance`.
struct CStockBalance
{
    double NU = 0, MY = 0, TAX = 0;
};

struct CStockPageCursor
{
    int next = 0;
    CStockBalance balance;   // signed: receipts add, issues subtract
    double unitCost = 0, unitTax = 0;   // moving average after the last record with stock
};

// Costs `line`, which stands on `page`, by `method`, and stores the cost in the line and in its
// page record. 0 error, 1 done, 2 done with a warning (in `msg`); `changed` tells whether the
// stored cost moved. With `cursor` the balance before the line is carried on from it (the
// page records before the cursor must not have changed since).
int CostOutboundLine(CStockDocEngine& line, int method, CStockDocEngineArray& page, bool* changed, QString* msg,
                     CStockPageCursor* cursor = nullptr);

// Costs every line of the document held in `doc` on the pages read from `db`, with the stored
// version `oldDoc` taken off them unless `isNew`. `methods` holds each line's cost method.
// 0 error (the index of the line in `failedIndex`), 1 done, 2 done with a warning.
int CostDocumentLines(const CStockDocEngine& doc, CKxDatabase* db, CStockDocEngineArray& lines,
                      const QList<int>& methods, bool isNew, const CStockDocEngine* oldDoc, int* failedIndex,
                      bool* changed, QString* msg);

// Checks an identity page from the point of view of `line`, carrying the change `code`.
// 1 consistent, else 0 with the reason in `msg`.
int CheckIdentityPage(const CStockDocEngine& line, int code, const CStockDocEngineArray& page, QString* msg);

// Checks every identity page that the document held in `doc` touches: `lines` are the new
// lines (null: none), `post` per line 2 when it is to be checked (null: every line with an
// identity number), `oldDoc` the stored version unless `isNew`; `partner` the stored
// transfer-in of a transfer-out being removed or rewritten (no number: none), taken off the
// pages too; `partnerLines` the lines, headers set, of the transfer-in that comes back with a
// restored transfer-out or is rewritten from a saved one, put on the pages and checked too. Writes nothing; 1 when every page is consistent, else 0
// with the failing line in `failedIndex`. A page that could not be read is not consistent.
int CheckIdentityPages(const CStockDocEngine& doc, CKxDatabase* db, const CStockDocEngineArray* lines,
                       const QList<int>* post, bool isNew, const CStockDocEngine* oldDoc,
                       const CStockDocEngine& partner, int* failedIndex, QString* msg,
                       const CStockDocEngineArray* partnerLines = nullptr);
