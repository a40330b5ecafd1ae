#pragma once
// The item catalogue (table CH, CCh) and its accounting classes (table CHZ, CChz): the
// catalogue's columns by fixed id, the checks before and after a save, the carry of a class or
// category change into the stock tables and the price and stock-level tables, and the display
// of quantities and prices in big and small units.

#include "ImageData.h"
#include "KxTab.h"

#include <functional>
#include <memory>

struct CItemOpeningLines;

// An item's opening balance in a warehouse is kept by the stock engine as opening lines; the
// engine installs these.
struct ChItemOpeningHooks
{
    // The item's opening sums for the unit and warehouse; FALSE when they could not be read.
    std::function<bool(CKxDatabase* db, const QString& unit, const QString& warehouse, const QString& item,
                       double* quantity, double* amount, double* tax)>
        read;
    // Puts the opening sums of the listed items into each record's note as
    // "quantity;amount;tax" (a group item the sums below it), in one reading; several records
    // get a total record "合计" after them.
    std::function<bool(CKxDatabase* db, const QString& unit, const QString& warehouse, CKxTabArray& records)> fill;
    // Replaces the item's opening lines by one (no batch, expiry or identity number), or says
    // why not in `message`.
    std::function<bool(CKxDatabase* db, const QString& unit, const QString& warehouse, const QString& item,
                       int costMethod, double quantity, double amount, double tax, QString* message)>
        store;
};
// Returns the previous hooks.
ChItemOpeningHooks SetChItemOpeningHooks(ChItemOpeningHooks hooks);

class CCh : public CKxTab
{
    KX_DECLARE_TAB(CCh)

public:
    enum : int {
        kQtyDecimals = 0,      // NUDOT
        kPriceDecimals = 1,    // DJDOT
        kFactor = 1000,        // DWN
        kInputTax = 1001,      // TaxRate
        kOutputTax = 1002,     // TaxsRate
        kName = 2001,          // NA
        kSpec = 2003,          // GG
        kOrigin = 2004,        // ADR
        kUnit = 2005,          // DW
        kBigUnit = 2006,       // BDW
        kBarCode = 2007,       // TXM
        kPosition = 2008,      // POS
        kClass = 2009,         // CHZ
        kCategory = 2010,      // CHD
        kNote = 2011,          // NT
        // Opening figures of a list or an import, carried in NT as "quantity;amount;tax".
        kOpeningQty = 1051,
        kOpeningPrice = 1052,
        kOpeningAmount = 1053,
        kOpeningTax = 1054,
        kCostMethod = 3000,    // Ben
        kOtherMethod = 3001,   // HS
    };

    // An item's opening quantity, amount and tax.
    struct ItemOpeningFigures
    {
        double quantity = 0;
        double amount = 0;
        double tax = 0;
    };

    CCh();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareIntColumns(QStringList* defs) const override;
    int DeclareNumColumns(QStringList* defs) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    int DeclareGroup3Columns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    bool HasMnemonic() const override { return true; }
    QString MakeMnemonic() const override;
    bool HasOpeningBalance(int) const override { return true; }
    // Class, tax rates, other method, decimals, units and factor made sound, or refused.
    bool BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message) override;
    // Inside the write: category and tax rates exist, the cost methods of a used item stay,
    // the bar code is unique and no item code or identity number.
    bool CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                           QString* message) override;
    // A changed class or category reaches the stock lines and directories, the prices and the
    // stock levels of the item and the items below it, in the modification's transaction.
    [[nodiscard]] bool AfterModify(CKxDatabase* db, int variant, const CKxTab& other) override;
    // The record dialog's pictures, written with the item in its save (none given: the stored
    // ones stay).
    void SetPictures(std::shared_ptr<const CImageDataArray> pictures) { m_pictures = std::move(pictures); }
    [[nodiscard]] bool AfterInsert(CKxDatabase* db, int variant) override;

    // Pictures go with a deleted item; every other table of item codes blocks the deletion.
    int GetReferenceAction(int variant, const QString& table) const override;
    // The factor as plain text, the class and the methods by name, 2086 the name with its
    // model and size, 2087 the units.
    void GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1 = 0,
                      int reserved2 = 0) const override;
    // Captions and order clauses of the list, "默认" (code order) first.
    int GetSortChoices(CKxDatabase* db, int variant, const QString& parent, const QString& unit,
                       QStringList* choices) override;
    // Items of the same name and model and size; `message`, when given, becomes the label
    // "名称和规格".
    int FindSameName(CKxDatabase* db, int variant, CKxTabArray* records, bool exclude, const CKxTab* excluded,
                     QString* message) override;

    // The import: the framework's columns, then 数量, 金额 and (general taxpayers) 税额 when
    // opening balances may be entered and the warehouse of the import exists.
    int CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                     int option) override;
    // The opening figures go to `extra` (ItemOpeningFigures); one not a number is refused.
    bool SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                       void* extra) override;
    // Class "0", the first leaf category and unit "件" where the file gives none; the item and
    // its opening balance in one transaction. A balance the item cannot take from a file
    // (个别计价, batches or expiry dates) refuses the row, naming it.
    [[nodiscard]] bool ImportRows(CKxDatabase* db, int variant, int row, bool leaf, const QStringList& captions,
                                  const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                                  void* extra, int option) override;
    // The item's opening sums in `warehouse` for the current unit; FALSE when unread.
    bool ReadOpeningFigures(CKxDatabase* db, const QString& warehouse, ItemOpeningFigures* figures) const;
    // The record dialog's save: until cleared, the insert and modify commands also store the
    // item's opening balance in `warehouse` in their transaction.
    void SetDialogOpening(const QString& warehouse, const ItemOpeningFigures& figures);
    // The same with several lines (batches, expiries, identity numbers) in place of the sums.
    void SetDialogOpeningLines(const QString& warehouse, const CItemOpeningLines& lines);
    void ClearDialogOpening()
    {
        m_bDialogOpening = false;
        m_dialogLines.reset();
    }
    [[nodiscard]] int DoInsert(CKxDatabase* db, int variant, QString* message) override;
    [[nodiscard]] int DoModify(CKxDatabase* db, int variant, CKxTab& old, bool openingBalance,
                               QString* message) override;

    // The warehouse whose opening balances an import writes (the list's warehouse filter).
    void SetImportWarehouse(const QString& warehouse) { m_importWarehouse = warehouse; }
    const QString& ImportWarehouse() const { return m_importWarehouse; }

    QString GetNameWithOrigin() const;
    QString GetBigUnitText() const;

    static QString GetCostMethodName(int value);
    static QString GetOtherMethodName(int value);

    // Quantities and prices in big units of `factor` small ones (none below 1.000001).
    static QString FormatQtyInUnits(double quantity, double factor, int decimals);
    static double ParseQtyInUnits(const QString& text, double factor, int decimals);
    static QString FormatPriceInUnits(double quantity, double amount, double factor, int decimals);
    static double ParsePriceInUnits(const QString& text, double factor);
    // The same in the current item's factor and decimals.
    QString FormatQtyByUnits(double quantity) const;
    double ParseQtyByUnits(const QString& text) const;
    QString FormatPriceByUnits(double quantity, double amount) const;

    // " And CHZ=..." for a class, then " And CHD Like ..." for a category prefix, values quoted;
    // mode 2 as it is, else without the leading " And ", mode 1 behind " Where ".
    static QString BuildClassCondition(const QString& itemClass, const QString& category, int mode,
                                       CKxDatabase* db = nullptr);
    // The opening sums of the listed items in `warehouse` for the current unit into their
    // notes (the columns 1051-1054 read them); without them the notes are emptied. FALSE when
    // they could not be read.
    static bool FillOpeningFigures(CKxDatabase* db, const QString& warehouse, CKxTabArray& records);
    // The big units, then the units already used (one used as both is listed twice).
    static QStringList ReadUsedUnits(CKxDatabase* db);

private:
    // Stores the opening balance given to the record dialog; FALSE with the reason.
    bool StoreDialogOpening(CKxDatabase* db, QString* message);
    QString m_importWarehouse;
    bool m_bDialogOpening = false;
    QString m_dialogWarehouse;
    double m_dialogFigures[3] = {0, 0, 0};
    std::shared_ptr<const CItemOpeningLines> m_dialogLines;
    std::shared_ptr<const CImageDataArray> m_pictures;
    bool WritePictures(CKxDatabase* db, const CKxTab* old);
};

class CChz : public CKxTab
{
    KX_DECLARE_TAB(CChz)

public:
    CChz();
    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;

    // The fixed classes; mode 0 with kind 1 the production subset (原材料 when subset < 0,
    // 半成品, 产成品 when subset > 0).
    static int BuildClassList(CKxTabArray* records, int mode, int kind, int subset);
    // The class's name from the fixed list; empty for any other code.
    static QString GetClassName(int code);
    // Writes the fixed classes the table lacks; FALSE when they could not be read or written.
    [[nodiscard]] static bool InsertDefaultClasses(CKxDatabase* db);
};
