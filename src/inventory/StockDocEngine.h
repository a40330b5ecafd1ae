#pragma once
// The stock document record: one row of a stock document table, either a document's
// directory row (tables DCH0..DCH2, one per document) or one of its lines (PCH0..PCH2, each
// repeating the header). The digit is the document class: 0 documents, 1 orders, 2 plans.
//
// Besides its fields the record carries the vocabulary of document types (class, business
// kind 0-7, sign), their workflow steps and rights, the tables' SQL and the loader. Values
// reach SQL bound or quoted by the database layer's helper; amounts are rounded to 2
// decimals, quantities to 6 and the discount rate to 4 before they are stored, on every
// back end.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class CKxDatabase;
class CStockDocEngine;

using CStockDocEngineArray = QList<CStockDocEngine>;

class CStockDocEngine
{
public:
    CStockDocEngine() { Reset(); }

    // ----- Header ----------------------------------------------------------------------------
    int YW = -1;      // business kind 0-7; -1 none (opening rows), stored as ''
    int F = 0;        // +1 inbound side, -1 outbound side
    QString T;        // date YYYYMMDD
    QString TT;       // accounting month YYYYMM
    QString LNO;      // warehouse
    QString FDO;      // counterpart accounting unit
    QString FNO;      // counterpart
    QString FNO2;     // second counterpart
    QString JNO;      // fund account
    QString DH;       // document number
    int RD = 0;       // day sequence
    // ----- Line ------------------------------------------------------------------------------
    int RN = 0;       // line number; in a directory row the number of lines
    QString KNO, PNO, QNO, MNO, CHZ, CHD, MRY;
    int DW = 0;
    double NU = 0, MY = 0, TAX = 0, MYM = 0, MYPERCENT = 0, MYS = 0, TAXS = 0, WLK = 0, KNU0 = 0, KNU1 = 0;
    // ----- Workflow, vouchers, source link, state ---------------------------------------------
    QString OPR[9];
    QString TT0, TT1, CER0, CER1;
    QString fTT, fLNO, fFNO, fFNO2, fDH;
    int DOCASE = 0;   // 0 normal, 1/2 order partly/fully executed, 3 stopped, 4 voided
    QString NT[10];   // additional fields: ten in D tables, five in P tables
    QString HDO;      // accounting unit

    void Reset();
    void ResetAmounts();
    void ResetSourceLink();
    void CopyHeader(const CStockDocEngine& other);
    void CopyAmounts(const CStockDocEngine& other);

    // Adds the other record's quantities and amounts in this record's direction (a line of
    // the opposite sign is subtracted) and derives the discount rate.
    CStockDocEngine& Accumulate(const CStockDocEngine& other, int factor);
    CStockDocEngine& Add(const CStockDocEngine& other) { return Accumulate(other, 1); }
    CStockDocEngine Sum(const CStockDocEngine& other) const;

    QString GetOwnPayReceiveChar() const;
    double& GetAmountField() { return F > 0 ? MY : MYS; }

    // ----- Source link -----------------------------------------------------------------------
    void SetSourceDocument(const CStockDocEngine& source);
    void MakeSourceKey(const CStockDocEngine& record);
    void CopyLineFromSource(const CStockDocEngine& source);
    void SetSourceWithCounterpart(const CStockDocEngine& source);
    void SetSourceWithWarehouse(const CStockDocEngine& source);

    // ----- Types and workflow steps ------------------------------------------------------------
    static QString GetBusinessTypeName(int docClass, int kind, int sign);
    static QString GetDocTitle(bool directory, int docClass, int kind, int sign, bool noClass);
    static int EncodeDocType(int sign, int docClass, int kind);
    static void DecodeDocType(int code, int* sign, int* docClass, int* kind);
    static QString GetFlowStepName(int docClass, int kind, int sign, int step, int context);
    static bool IsFlowStepApplicable(int context, int docClass, int kind, int sign, int step);
    static int ListFlowSteps(int context, int docClass, int kind, int sign, QList<int>* steps);
    // Whether the operator holds the three rights of the step (and the ledger's voucher right
    // for steps 7-9). With `message` the refusal's text is put there instead of being shown.
    static bool CheckFlowStepRights(int docClass, int kind, int sign, int step, bool show, QString* message = nullptr);
    QString MakeDefaultMemo(int docClass, const QString& counterpartName) const;
    bool TestDocTypeRule(int rule, int docClass) const { return TestDocTypeRule(rule, docClass, YW, F); }
    static bool TestDocTypeRule(int rule, int docClass, int kind, int sign);
    // The field keying a document's number series beside type, sign, period and unit; null
    // when the series has none.
    QString* GetDocKeyField(int docClass, int kind, int sign, QString* column, QString* label);

    // ----- Number series -----------------------------------------------------------------------
    // The condition of the record's number series (flags of parameter 6 or 7 by the sign) and,
    // with `withNumber`, its number; `prefix` 0 bare, 1 " Where ", other " And ".
    QString GetDocNumberScope(int docClass, bool withNumber, int prefix, CKxDatabase* db = nullptr);
    QString BuildDocNumberScope(int flags, int docClass, bool withNumber, int prefix, CKxDatabase* db = nullptr);
    // The rows whose source link points at this document.
    QString BuildReferencingCondition(CKxDatabase* db = nullptr) const;

    // ----- Tables and statements ---------------------------------------------------------------
    // One literal-free value per column, in the order of GetStockDocFieldList's groups 0, 1, 2,
    // rounded and ready to bind.
    QVariantList GetValues(bool directory) const;
    // Empty when every text fits its column (GBK bytes); otherwise the refusal.
    QString CheckWidths(bool directory) const;
    [[nodiscard]] bool InsertRecord(CKxDatabase* db, int docClass, bool directory, int options = 128) const;
    // Inserts `records` in a few multi-row statements; nothing is written when one is too wide.
    [[nodiscard]] static bool InsertRecords(CKxDatabase* db, int docClass, bool directory,
                                            const QList<CStockDocEngine>& records, int options = 128);
    // `condition` is a complete clause ("Where ..."), its values in `params` or quoted.
    [[nodiscard]] bool UpdateRecord(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                    const QVariantList& params = QVariantList(), int options = 128) const;
    [[nodiscard]] bool UpdateRecordByKey(CKxDatabase* db, int docClass, bool directory, CStockDocEngine key,
                                         int options = 128) const;
    // Writes the voucher month, number and operator of step 7, 8 or both (9) into the class-0
    // table; joins the caller's transaction and opens none.
    [[nodiscard]] bool UpdateVoucherSteps(CKxDatabase* db, int step, bool directory, int options = 128);
    [[nodiscard]] bool SetDocState(CKxDatabase* db, int docClass, bool directory, int state);
    [[nodiscard]] bool UpdateSourceLink(CKxDatabase* db, int docClass, bool directory, const QString& condition,
                                        int options = 128) const;
    [[nodiscard]] bool UpdateSourceLinkByKey(CKxDatabase* db, int docClass, bool directory, int options = 128);
    [[nodiscard]] bool RelinkReferencingDocs(CKxDatabase* db, int docClass, bool directory,
                                             const CStockDocEngine& record, int options = 128) const;
    // Without an array: 0 none (or failure), 1 one row, 2 more (the first in the record).
    // With one: the number of rows, the first in the record. `params` bind the condition.
    // `ok` is set FALSE when the query failed (not when it found nothing).
    int LoadRecords(CKxDatabase* db, int docClass, bool directory, const QString& condition, const QString& order,
                    CStockDocEngineArray* records, const QVariantList& params = QVariantList(), bool* ok = nullptr);
};
// Only implicitly shared texts and plain values: a growing array moves its records by memory.
Q_DECLARE_TYPEINFO(CStockDocEngine, Q_RELOCATABLE_TYPE);

// ----- Free functions of the type vocabulary ----------------------------------------------------
QString GetDocClassName(int docClass, int kind);
QString GetBusinessGroupName(int docClass, int kind);
QString GetBusinessTypeShortName(int docClass, int kind, int sign);
QString GetDirectionRightName(int sign);
QString GetDocKindName(int docClass, int kind, int sign);
QString GetDirectorySuffix(bool directory);
QString GetDocTableTitle(int docClass, bool directory);
int GetLinkedDocClass(int docClass, int kind);
bool IsValidStockDocType(int docClass, int kind, int sign);
int EncodeDocTypeWithOptions(int sign, int docClass, int kind, const int options[11]);
int GetStockDocTypeIcon(int docClass, int kind, int sign);
QString GetDocTypeRightCode(int docClass, int kind);
QString GetDirectionRightCode(int sign);
QString GetFlowStepRightCode(int step);
QString GetFlowStepRightName(int step);
int GetCustomerKindSign(int kind);
int SignOfFlag(int value);
QString GetPayReceiveChar(int sign);

// Labels of the header columns by type; empty when the type has no such column.
QString GetWarehouseLabel(int docClass, int kind, int sign);
QString GetCounterpartLabel(int docClass, int kind, int sign, int* width = nullptr);
QString GetSecondCounterpartLabel(int docClass, int kind, int sign, int* width = nullptr);

void MergeLinesByItem(CStockDocEngineArray& target, const CStockDocEngineArray& source, int factor);
int RemoveEmptyLines(CStockDocEngineArray& records);

// ----- Tables -----------------------------------------------------------------------------------
QString GetStockDocTableName(int docClass, bool directory);
// Group 0 integer, 1 decimal, 2 text columns.
QString GetStockDocFieldList(bool directory, int group);
// The creation statement in the file dialect; with `server` the server's column types.
QString GetStockDocCreateSql(int docClass, bool directory, bool server);
// Creates the table with its two indexes in one transaction when it is missing; an existing
// table is left as it is. FALSE when it could not be checked or made.
[[nodiscard]] bool CreateStockDocTable(CKxDatabase* db, int docClass, bool directory);
