#pragma once
// The checks of a stock document's header notes: the value behind each note of the header
// (warehouse, counterparts, transfer unit, salesman, date, number, additional fields) checked
// against the master data and the accounting calendar and normalised in the record (the
// accounting month, the padded number, the additional fields). The list document marks the
// notes from the outcomes and puts the entry cursor on the first bad one.

#include "BookCardField.h"
#include "KxTab.h"

#include <QList>
#include <QString>

#include <functional>

class CKxDatabase;
class CStockDocEngine;

// The outcome of one note's check.
struct StockDocNoteCheck
{
    QString name;         // the note checked
    QString markName;     // the note to mark: "开单月" or "开单日" for a bad month or day of "开单年"
    bool passed = false;
    QString message;      // the failure's text, empty when it passed
};

// Whether an accounting month "YYYYMM" is closed for the inventory windows and saves: a year
// before the open year, or the open year with a month up to its last month-end.
bool IsInventoryMonthClosed(const QString& month);

class CStockDocHeadNoteCheck
{
public:
    // `headerFields`: the type's additional header fields (the note named by a field's
    // position checks NT of that position).
    CStockDocHeadNoteCheck(CKxDatabase* db, int docClass, int kind, int sign,
                           QList<CBookCardField> headerFields = QList<CBookCardField>());

    // Checks the value behind note `name` in `record`. FALSE when no check belongs to the
    // name (the note is neither checked nor marked). The names found for the warehouse,
    // transfer-unit, counterpart and second-counterpart notes go to `foundNames` 0-3.
    bool CheckNote(const QString& name, CStockDocEngine& record, StockDocNoteCheck* outcome,
                   QString foundNames[4] = nullptr);

    // Checks the notes in order. `isPlaced` (null: every note) tells whether a note lies in a
    // header or footer line; others are checked but neither reported nor stopped at. With
    // `stop` the first bad placed note ends the run. The outcomes of the reported notes go to
    // `outcomes`, the failures' texts joined by "\n" to `message`. TRUE when at least one
    // note was checked and none failed.
    bool CheckNotes(const QStringList& names, CStockDocEngine& record, bool stop, QString* message,
                    QList<StockDocNoteCheck>* outcomes, QString foundNames[4] = nullptr,
                    const std::function<bool(const QString&)>& isPlaced = nullptr);

private:
    void CheckDate(CStockDocEngine& record, StockDocNoteCheck& outcome);
    void CheckNumber(CStockDocEngine& record, StockDocNoteCheck& outcome);
    bool CheckSalesman(const CStockDocEngine& record, StockDocNoteCheck& outcome);

    CKxDatabase* m_pDb;
    int m_nDocClass, m_nKind, m_nSign;
    QList<CBookCardField> m_headerFields;
    // The operators, read on the first salesman check; -1 when the read failed.
    CKxTabArray m_operators;
    int m_nOperatorsRead = 0;
};
