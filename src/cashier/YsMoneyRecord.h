#pragma once
// The cashier's documents (table YsMoney): appropriation and remittance slips, cheques,
// receipt and payment documents, deposit slips, remittance and payment-in forms. A document
// is the rows of one unit, kind (LB), way (Fs), year (Left(TT,4)) and number (DH); each row
// is one line with its own RN and My, repeating the header.
//
// The engine enforces what protects the books: rights ("50" of the single-entry ledger's
// module and 50+2k for kind k), the maker and review rules, unique numbers, and one
// transaction per user action. Every statement that names one document names its kind, way,
// year and number, since a data file holds two years. Values are bound.

#include <QList>
#include <QString>
#include <QVariantList>

class CKxDatabase;
class CVoucherBook;

class CYsMoneyRecord
{
public:
    CYsMoneyRecord() = default;
    virtual ~CYsMoneyRecord() = default;
    CYsMoneyRecord(const CYsMoneyRecord&) = default;
    CYsMoneyRecord& operator=(const CYsMoneyRecord&) = default;

    void Clear();
    bool operator==(const CYsMoneyRecord& other) const;
    bool operator!=(const CYsMoneyRecord& other) const { return !(*this == other); }

    int RN = 0;
    int LB = 0;
    int Fs = 0;
    QString T, TT, Mry, NT;
    int typ = -1;
    QString KNO;
    QString K[5];
    QString MNO[2];
    QString MNA1;
    QString OPNO[2];
    QString KTT, Cer;
    int PR = 0;
    double My = 0;
    QString PSD, DH, DSH;

    // ----- Where clauses ---------------------------------------------------------------------
    // Kind/way -1: any. Unit null: the current unit's tree; empty: every unit. A period of 1-6
    // characters compares Left(TT,n), 7 Left(T,7), 8 or more T; `range` (two texts or null)
    // from/to by the same rule. The values go to `params`. Mode 0 bare, 2 " And ...", any
    // other " Where ...".
    static QString BuildWhere(int kind, int way, const QString* unit, const QString& period, const QString* range,
                              const QString& number, const QString& account1, const QString& account2,
                              const QString& party, int mode, QVariantList& params);
    // The condition of one document: kind, way (any for kind 0 when `anyWayOfKind0`), the
    // unit's tree (every unit for an empty unit), the year of `period` and the number.
    static QString DocumentWhere(int kind, int way, const QString* unit, const QString& period,
                                 const QString& number, QVariantList& params);

    // ----- Queries (counts; -1 when the query failed) ----------------------------------------
    int LoadRows(const QString& where, const QVariantList& params, const QString& order, QList<CYsMoneyRecord>* rows,
                 CKxDatabase* db);
    int LoadSlipLines(const QString* unit, int kind, int way, const QString& period, const QString& number,
                      QList<CYsMoneyRecord>* rows, CKxDatabase* db);
    // The lines; the record holds the first with My the document's total.
    int LoadSlipTotal(const QString* unit, int kind, int way, const QString& period, const QString& number,
                      QList<CYsMoneyRecord>* rows, CKxDatabase* db);
    // One row per document (My its total), by period and number.
    int LoadSlipSummaries(const QString& where, const QVariantList& params, QList<CYsMoneyRecord>* rows,
                          CKxDatabase* db);
    int LoadSlipSummary(const QString* unit, int kind, int way, const QString& period, const QString& number,
                        CKxDatabase* db);
    // The next free number of the kind, way (kind 0: any) and year of `date` (empty: every
    // year), of the unit's tree for kind 0 and of every unit for the others, in the kind's
    // configured length. Empty when the largest number could not be read.
    static QString NextNumber(const QString* unit, int kind, int way, const QString& date, CKxDatabase* db);
    // The configured number length of a kind (3 to 20).
    static int NumberLength(int kind, CKxDatabase* db);

    // ----- Writing ---------------------------------------------------------------------------
    // One row: maker the current operator; reviewer, voucher link and print count empty.
    [[nodiscard]] bool InsertRow(const QString& unit, int rn, CKxDatabase* db, int options = 1) const;
    // The record holds the header. Lines of zero amount are skipped, the rest numbered 0, 1,
    // 2...; a number already used refuses ("该单号已被使用！"). `journal`, when given, holds the
    // journal entry (FillJournalEntry) written with the lines. One transaction (joins the
    // caller's).
    [[nodiscard]] bool SaveNewSlip(const QString& unit, const QList<CYsMoneyRecord>& lines, CKxDatabase* db,
                                   QString* message = nullptr, CVoucherBook* journal = nullptr);
    // The old document's rows and journal rows go only with a successful write of the new.
    [[nodiscard]] bool SaveChangedSlip(const QString& unit, const CYsMoneyRecord& old,
                                       const QList<CYsMoneyRecord>& lines, CKxDatabase* db,
                                       QString* message = nullptr, CVoucherBook* journal = nullptr);
    // Checks in order: exists, no voucher, not reviewed, made by the current operator; then
    // the rows and the journal rows go, in one transaction.
    [[nodiscard]] static bool DeleteSlip(const QString& unit, int kind, int way, const QString& year,
                                         const QString& number, CKxDatabase* db, QString* message = nullptr);
    // The voucher link of one document (empty texts clear it); joins the caller's transaction.
    [[nodiscard]] static bool SetVoucherLink(const QString* unit, int kind, int way, const QString& period,
                                             const QString& number, const QString& voucherPeriod,
                                             const QString& voucherNumber, CKxDatabase* db);
    // FALSE without a message when refused (already reviewed; not the reviewer, linked or
    // month closed) or failed; TRUE when the document does not exist.
    [[nodiscard]] static bool Review(const QString* unit, int kind, int way, const QString& period,
                                     const QString& number, CKxDatabase* db);
    [[nodiscard]] static bool CancelReview(const QString* unit, int kind, int way, const QString& period,
                                           const QString& number, CKxDatabase* db);

    // ----- Transfer deposit slips -------------------------------------------------------------
    // Turns the transfer cheque held in the record into the deposit slip the receiving bank
    // gets: kind 4, way 0, the accounts exchanged, PSD "\n转账支票\n1\n<cheque number>\n1" and
    // the next deposit-slip number. FALSE when that number could not be read.
    bool MakeTransferDepositSlip(CKxDatabase* db, const QString& unit);
    // The deposit slip made from the cheque held in the record (its number in PSD line 3 as
    // text or as number); the record holds it afterwards. FALSE when there is none.
    bool FindTransferDepositSlip(CKxDatabase* db, const QString& unit);

    // ----- Other ------------------------------------------------------------------------------
    int GetDirection() const;
    // Fills the book's current header and line with the document's journal entry on `account`
    // (marks LY 1, MK 4, bz 1); FALSE for an empty account.
    bool FillJournalEntry(const QString& unit, const QString& account, CVoucherBook& book) const;
    // The journal number "%d%d%s" of kind, way (0 for kind 0) and number.
    QString JournalNumber() const;
    QString GetDisplayNumber() const;
    bool ParseDisplayNumber(int kind, int* way, QString& text);

private:
    int ReadRows(const QString& sql, const QVariantList& params, QList<CYsMoneyRecord>* rows, CKxDatabase* db);
    // Counts the rows of the record's key as the uniqueness rule sees it; -1 when unreadable.
    int CountKey(const QString& unit, CKxDatabase* db) const;
    [[nodiscard]] bool WriteLines(const QString& unit, const QList<CYsMoneyRecord>& lines, CKxDatabase* db,
                                  QString* message, CVoucherBook* journal);
};

using CYsMoneyRecordArray = QList<CYsMoneyRecord>;

// Creates the table (with its indexes for "YsMoney") or brings an old one up to date; each
// upgrade step in one transaction.
[[nodiscard]] bool UpgradeYsMoneyTable(CKxDatabase* db, const QString& table = QStringLiteral("YsMoney"));
// Rewrites the stored numbers of a kind, and their journal numbers, to `digits` digits;
// joins the caller's transaction. FALSE with the reason in `message` when refused or failed.
[[nodiscard]] bool SetYsMoneyNumberLength(CKxDatabase* db, int kind, int digits, QString* message);
