#pragma once
// The asset cards (table Gd): one card per fixed asset and accounting unit, keyed by HDO and
// KNO. A card is rarely saved alone: the asset-card dialog and the import hand it a business
// (opening balance, acquisition, change or retirement) with its shares, which the save checks
// with the card and writes in the same transaction.

#include "GdBusinessRecord.h"
#include "ImageData.h"
#include "KxTab.h"

#include <memory>

// What a card's save carries besides the card: the business, its shares pair and, when an
// existing business is replaced, the business as stored.
struct GdCardSaveContext
{
    CGdBusinessRecord business;
    CGdBusinessArray shares[2];
    bool replacing = false;
    CGdBusinessRecord replaced;
};

class CGd : public CKxTab
{
    KX_DECLARE_TAB(CGd)

public:
    static constexpr int kCode = 2000, kName = 2001, kSpec = 2002, kPlace = 2003, kOwner = 2004, kMaker = 2005,
                         kLb = 2006, kGb = 2007, kStart = 2008, kMeasure = 2009, kWorkUnit = 2010, kNote = 2011;

    CGd();
    CGd(const CGd& other);

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    bool IsUnitRestricted() const override { return true; }
    bool AllowsPublicRecords(int) const override { return false; }
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
    // The card's checks, then those of the business it carries.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // Writes the business the card carries.
    [[nodiscard]] bool AfterInsert(CKxDatabase* db, int variant) override;
    // A changed category follows into the asset's rows; the business is written or replaced.
    [[nodiscard]] bool AfterModify(CKxDatabase* db, int variant, const CKxTab& other) override;
    // Only a card without businesses, or with its opening balance alone, goes.
    bool CanDelete(CKxDatabase* db, int variant, QString* message) override;
    // The card's business rows and pictures go with it.
    [[nodiscard]] bool AfterDelete(CKxDatabase* db, int variant) override;

    // The card's own checks; `method` gets its category's method. Kind: the business's.
    bool ValidateCard(CKxDatabase* db, bool isInsert, const CGd* old, int kind, int* method, QString* message);

    // Import: a row of the text file becomes the card with its opening balance. Life and
    // periods come in as numbers (the life in years under the time methods, made months here).
    bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;
    // The check pass: the row with a fresh opening balance, checked as the save will check it.
    bool SetImportedValues(CKxDatabase* db, int variant, int row, const QStringList& captions, const QList<int>& ids,
                           const QList<int>& mapping, const QStringList& fields, void* extra, int option) override;
    [[nodiscard]] bool ImportRows(CKxDatabase* db, int variant, int row, bool leaf, const QStringList& captions,
                                  const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                                  void* extra, int option) override;

    // Import columns: the listed ones, then the business's before the remark.
    int CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                     int option) override;
    // The listed columns (held on entry) with the business's columns, kept by list kind
    // (0 all, 1 texts, 2 categories, 3 use, 4 figures). Returns the column count.
    static int BuildListColumns(CKxDatabase* db, int listKind, QStringList& captions, QList<int>& widths,
                                QList<int>& aligns, QList<int>& ids);
    // Business columns come from the asset's figures in the list given (by code), else empty;
    // life and periods are shown under the method given.
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    void SetAssetStates(const CGdBusinessArray* states) { m_states = states; }
    void SetLifeMethod(int method) { m_lifeMethod = method; }
    // One line per listed column with a value: caption, "：", value. Empty when no such card.
    static QString DescribeCard(CKxDatabase* db, const QString& unit, const QString& code);

    // Rewrites the ledger's year-begin balances of the linked asset and, with depreciation, the
    // accumulated-depreciation accounts from the opening balances, in every unit; nothing
    // while the module is not linked. FALSE when a write failed (nothing changed).
    [[nodiscard]] static bool RecheckAccountLinks(CKxDatabase* db);

    // A life or a count of periods as text: a workload with its unit, months as years and months.
    static QString FormatPeriod(int value, int method, const QString& unitText);

    // The business to save with the card (none: the card alone).
    void SetSaveContext(std::shared_ptr<GdCardSaveContext> context) { m_context = std::move(context); }
    const std::shared_ptr<GdCardSaveContext>& SaveContext() const { return m_context; }
    // Pictures to keep with the card (none: the stored ones stay): they replace the stored
    // ones inside the save's transaction, so a failed save leaves the old ones. The picture
    // table must be there (CImageStore::CreateTable) before the save begins.
    void SetPictures(std::shared_ptr<const CImageDataArray> pictures) { m_pictures = std::move(pictures); }

private:
    // The card's checks, then those of the business it carries (when it carries one).
    bool CheckWithBusiness(CKxDatabase* db, bool isInsert, const CGd* old, QString* message);
    // A change or retirement against the asset's state before it: the state must be there, and
    // a change must change something beyond the card's texts.
    bool CheckChangeAgainstState(CKxDatabase* db, QString* message);
    // The row's fields into the card and a fresh opening balance; FALSE when refused.
    bool FillImportRow(CKxDatabase* db, int variant, int row, const QStringList& captions, const QList<int>& ids,
                       const QList<int>& mapping, const QStringList& fields, void* extra, int option);
    [[nodiscard]] bool WriteBusiness(CKxDatabase* db, const CGd* old);
    [[nodiscard]] bool WritePictures(CKxDatabase* db, const CGd* old);

    std::shared_ptr<GdCardSaveContext> m_context;
    std::shared_ptr<const CImageDataArray> m_pictures;
    const CGdBusinessArray* m_states = nullptr;
    int m_lifeMethod = 0;
};
