#pragma once
// The bases of the ledger's entry windows: a grid document holding the window's current
// account (a chart record) and a grid view on it. The document turns its grid rows into entry
// lines of an engine context with their checks; the view resolves typed auxiliary items,
// keeps quantity, price, foreign amount, rate and amount of a row consistent, and carries the
// commands 43043 (find an account or item for the current cell) and 43044 (the detail book of
// the current row's account).
//
// Column ids the bases know (last two digits): 2 account code, 3 account name, 10 quantity,
// 11 foreign amount, 14 unit price, 15 rate, 20 amount, 50-54 auxiliary items of positions
// 0-4, 60 quantity unit, 61 currency, 65 direction.

#include "CwPrj.h"
#include "ForthView.h"
#include "KxDoc.h"

#include <QString>

#include <functional>

class CLedgerBookContext;

constexpr int ID_CW_FIND_ACCOUNT = 43043;
constexpr int ID_CW_DETAIL_BOOK = 43044;

class CCwDoc : public CKxDoc
{
public:
    // Column ids.
    enum {
        COL_CODE = 2, COL_NAME = 3, COL_QUANTITY = 10, COL_FOREIGN = 11, COL_PRICE = 14, COL_RATE = 15,
        COL_AMOUNT = 20, COL_AUX = 50, COL_UNIT = 60, COL_CURRENCY = 61, COL_DIRECTION = 65
    };

    CCwDoc();
    ~CCwDoc() override;

    // For a shown column: the auxiliary position 1-5 it holds, or -1.
    virtual int GetAuxPosition(int column);
    // Whether the grid rows are auxiliary combinations of the current account (it has
    // auxiliary groups and no sub-accounts) rather than accounts of their own.
    virtual bool IsAuxMode() const;
    // Whether CheckAccounts takes the row: by default every row with something typed.
    virtual bool IsRowEntered(int row) { return !IsEntryRowEmpty(row); }

    // Turns the non-empty grid rows into lines of `context`'s line array (cleared first) and
    // checks each: the account (the current one in auxiliary mode, else the code column's,
    // a leaf), each auxiliary item (a leaf of its group), the signs of quantity, foreign amount
    // and amount. Mode 1 takes zero amounts (a zero clears a balance); mode 0 refuses them.
    // FALSE on the first refused row with the cell (row, shown column) and the message.
    virtual bool CheckAccounts(int mode, CLedgerBookContext& context, int* row, int* column, QString* message);

    // The shown column of an id's last two digits; -1 when it is not shown.
    int Column(int id) const { return FindValueColumn(id); }
    // Whether a row has anything typed apart from the texts the window fills in itself
    // (direction, quantity unit, currency).
    bool IsEntryRowEmpty(int row) const;

    int m_nBook = 1;
    CCwPrj m_account;
    int m_bHasSubAccounts = 0;
};

class CCwView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwView(QWidget* parent = nullptr);
    ~CCwView() override;

    CCwDoc* GetCwDoc() const;

    // Resolves the typed code of auxiliary position `position` (0-4) of `row` as an item of the
    // current account's group there: the cell gets the item's code without the group digit,
    // the hidden item text "code name", the row's unit and currency cells the item's quantity
    // unit and currency. An empty text clears the item. FALSE (with the message shown) when the
    // item is missing or not a leaf; the typed text is kept and flagged.
    virtual bool ApplyAuxItemInput(int position, int row, const QString& text, QString* message = nullptr);
    // Stores a typed number in a quantity, price, foreign amount, rate or amount cell and
    // keeps the others of the row consistent: amount = quantity x price = foreign x rate.
    virtual void RecalcAmountCells(int row, int column, const QString& text);

    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;

    // What 43043 and 43044 open. The finder gets the book (-1: the auxiliary chart), the group
    // digit for an auxiliary item (-1 for an account) and the cell's text, and returns the code
    // chosen (empty: cancelled). The detail book gets the row's account text
    // ("code\aux0\...") and the unit. The ledger's windows install them; each returns the one
    // installed before.
    using AccountFinder = std::function<QString(CKxDatabase* db, int book, int group, const QString& text)>;
    using DetailBookOpener = std::function<bool(int book, const QString& account, const QString& unit)>;
    static AccountFinder SetAccountFinder(AccountFinder finder);
    static DetailBookOpener SetDetailBookOpener(DetailBookOpener opener);

    void OnFindAccount();
    void OnDetailBook();

protected:
    // The account text of a grid row ("code\aux0\..."); empty when the row has no account.
    QString RowAccountText(int row) const;
};
