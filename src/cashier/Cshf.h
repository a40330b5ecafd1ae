#pragma once
// The cash-flow items of a double-entry book: the coded item table CashFlow (five levels of
// one character; "0" the cash branch, "1" the cash-flow items) and CashFlowPrg, which links
// leaf items to accounts with their auxiliary codes and a side. A link is held in a
// CVoucherLine so that it compares field by field with voucher lines: KNO the account, K0..K4
// its auxiliary codes, OPNO the item, F the side (0 debit, 1 credit, 2 both while entered, -1
// an item of the cash branch).
//
// Every write here checks right "41" of module 1; link changes run in one transaction under
// the write lock "CashFlowPrg".

#include "KxTab.h"
#include "VoucherBook.h"

#include <QList>
#include <QString>
#include <QStringList>

class CKxDatabase;

// The operation and module numbers of the cash-flow items in the operation log and rights.
inline constexpr int kCashFlowModule = 1;
inline constexpr int kCashFlowLogOperation = 30;

class CCshf : public CKxTab
{
    KX_DECLARE_TAB(CCshf)

public:
    CCshf();
    CCshf(const CCshf& other) = default;

    // ----- The framework's operations -----------------------------------------------------
    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    // Deleting a default frame item is dropped without a word.
    bool BeforeOperation(CKxDatabase* db, int variant, int kind, const CKxTab* old) override;
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // An item that links or cash-flow rows name stays.
    bool CanDelete(CKxDatabase* db, int variant, QString* message) override;
    // The item table, then the link table with its index when missing.
    [[nodiscard]] bool CreateTable(CKxDatabase* db, int variant = 0, const QString& table = QString()) override;
    // Column 1090: the item's amount over the rows set by SetAmountRows, two decimals.
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    void SetAmountRows(const QList<CVoucherLine>* rows) { m_pAmountRows = rows; }

    // ----- Items ----------------------------------------------------------------------------
    static const QStringList& DefaultFrameCodes();
    // The 11 frame items, and those with the 21 standard leaves; the count.
    static int BuildDefaultCashFlowItems(CKxTabArray& records);
    static int BuildStandardCashFlowItems(CKxTabArray& records);
    // The 32 standard items in one transaction.
    [[nodiscard]] bool InsertDefaultItems(CKxDatabase* db);
    static bool IsDefaultItem(const QString& code);
    // No frame item lies below `parent`.
    static bool CanAddUnder(const QString& parent);
    static bool IsCashFlowItemCode(const QString& code) { return code.startsWith(u'1'); }
    static bool IsOutflowCode(const QString& code) { return code.size() >= 3 && code.at(2) == u'2'; }
    // The amount of `item` (and its sub-items) over cash-flow rows; outflows turned positive.
    static double SumAmount(const QString& item, const QList<CVoucherLine>& rows);
    double SumAmount(const QList<CVoucherLine>& rows) const { return SumAmount(CodeValue(), rows); }
    // The last frame item whose code begins `code`, made current; FALSE when that one has
    // frame sub-items (the code lies under no default leaf).
    bool FindDefaultLeafItem(const QString& code);

    // ----- Links ----------------------------------------------------------------------------
    // " And IDX=.. And PNO Like .. And P<i> Like .. And KNO Like .." (wildcards in the values
    // match literally); form 0 bare, 2 with " And", others with " Where".
    static QString BuildLinkWhere(CKxDatabase* db, int side, const QString& account, const QStringList& aux,
                                  const QString& item, int form);
    static QString BuildExactLinkWhere(CKxDatabase* db, int side, const QString& account, const QStringList& aux,
                                       const QString& item, int form);
    static QString ExactLinkWhere(CKxDatabase* db, const CVoucherLine& link, int form);
    [[nodiscard]] static bool InsertItemLinks(CKxDatabase* db, const QString& item, int side, const QString& account,
                                              const QStringList& aux);
    [[nodiscard]] static bool InsertItemLink(CKxDatabase* db, const CVoucherLine& link);
    [[nodiscard]] static bool DeleteItemLinks(CKxDatabase* db, const CVoucherLine& link);
    // The links under a program condition ("Where ..."), in the link table's order; their
    // number, -1 when the query failed.
    static int LoadItemLinks(CKxDatabase* db, const QString& where, const QString& order, QList<CVoucherLine>& out);
    // The links of the item and its sub-items (all for an empty item).
    static int LoadItemLinksFor(CKxDatabase* db, const QString& item, QList<CVoucherLine>& out);

    // Whether `link` may be added (no old), changed (both) or removed (`link` without item).
    static bool CheckLink(const QList<CVoucherLine>& links, const CKxTabArray& items, const CVoucherLine& link,
                          const CVoucherLine* old, QString* message);
    static bool CheckLinkConflict(const CVoucherLine& existing, const CVoucherLine& link, const CKxTabArray& items,
                                  const CVoucherLine* old, QString* message);
    static QString DescribeLink(const CVoucherLine& link);
    // A leaf account of the chart; the auxiliary codes given belong to its groups and exist
    // (codes left empty widen the link to every item).
    static bool CheckLinkAccount(CKxDatabase* db, const CVoucherLine& link, QString* message);
    static QString AccountText(const CVoucherLine& link);
    // One link change: the checks, the delete and insert, in one transaction under the lock
    // "CashFlowPrg", logged after it committed. FALSE with the reason in `message` (shown when
    // null). `both`: a cash-flow link added for both sides (debit and credit, or neither).
    [[nodiscard]] static bool SaveItemLink(CKxDatabase* db, const CVoucherLine& link, const CVoucherLine* old,
                                           QString* message = nullptr, bool both = false);
    // Every item and link through ValidateLinks.
    static bool CheckLinkTable(CKxDatabase* db, QString* message = nullptr);
    static bool ValidateLinks(CKxDatabase* db, const CKxTabArray& items, const QList<CVoucherLine>& links,
                              QString* message = nullptr);
    // Right "41" of module 1, with "你没有现金流量项目的操作权！" otherwise.
    static bool CheckCashFlowRight(QString* message = nullptr);

    // ----- Cash-flow rows -------------------------------------------------------------------
    // Set 0: links of the cash branch; set 1: of the cash-flow items. FALSE with the message
    // when one is empty (or the links could not be read).
    static bool LoadLinkSets(CKxDatabase* db, QList<CVoucherLine> sets[2], QString* message);
    // The rows of one voucher: `lines` in, rows out. 1 success, 0 failure (the reason in
    // `message`, else shown).
    static int BuildVoucherCashFlow(CKxDatabase* db, bool quiet, QList<CVoucherLine>& lines,
                                    const QList<CVoucherLine>* extra, QString* message);
    // The rows of the vouchers into `out`; 1, or 0 after showing (or returning) why.
    static int BuildCashFlowForVouchers(CKxDatabase* db, const QList<CVoucherHeader>& headers, QList<CVoucherLine>& out,
                                        QString* message = nullptr);
    // Rebuilds CWBOOKC from every voucher of book 1, in one transaction under the lock
    // "CWBOOKC": 1 done, 0 refused or failed (a database failure keeps the old rows).
    // `confirm`: ask before clearing. `message` receives the closing text instead of a box.
    static int RegenerateCashFlow(CKxDatabase* db, bool confirm = true, QString* message = nullptr);
    // The rebuild itself, after the right, the unit access and the link table were checked:
    // the lock, the clearing and the rows in one transaction, the log and the closing text.
    static int RebuildCashFlowRows(CKxDatabase* db, QString* message = nullptr);

private:
    const QList<CVoucherLine>* m_pAmountRows = nullptr;
};

// The assignment of voucher lines to links.
bool LinkAppliesToLine(const CVoucherLine& link, const CVoucherLine& line);
bool FindBestLink(const CVoucherLine& line, const QList<CVoucherLine>& links, CVoucherLine* out);
bool MatchLinesToLinks(QList<CVoucherLine>& lines, const QList<CVoucherLine>& links, bool remove);
void SplitLinksByBranch(const QList<CVoucherLine>& links, QList<CVoucherLine> sets[2]);
// The rows of one voucher's lines; FALSE with the line message (out emptied).
bool BuildCashFlowRows(bool keepCash, const QList<CVoucherLine> sets[2], QList<CVoucherLine> lines,
                       QList<CVoucherLine>& out, QString* message);
// Keys of links: `a` lies within `b`; the two overlap.
bool LinkKeyWithin(const CVoucherLine& a, const CVoucherLine& b);
bool LinkKeysOverlap(const CVoucherLine& a, const CVoucherLine& b);
