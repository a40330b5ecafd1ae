#pragma once
// The account book window's grid view. Beside the form framework's drawing, printing and
// export it pages through the accounts of a book (Ctrl+PgUp, Ctrl+PgDn) and the column pages of
// a multi-column book (Ctrl+Left, Ctrl+Right), switches between detail and summary records,
// includes unreviewed vouchers, opens the voucher or document behind a row (F2), prints every
// page of a book in one job with its carry rows, and rules red lines under month and year
// totals. It keeps no book state of its own: all of it is in the document and in the hidden
// cells of the rows.

#include "CwBookDoc.h"
#include "ForthView.h"

#include <QStringList>

#include <functional>

class QMenu;

class CCwBookView : public CForthView
{
    Q_OBJECT

public:
    explicit CCwBookView(QWidget* parent = nullptr);
    ~CCwBookView() override;

    CCwBookDoc* GetBookDoc() const;

    // ----- The view's operations ---------------------------------------------------------------
    // The book commands into the context menu, before the framework's cut command.
    virtual void AddContextMenuItems(QMenu* menu);
    bool IsCommandEnabled(int command) override;
    QString GetFieldMode() override;
    // F2: the voucher or document of the current row.
    virtual void FindVoucherOrDocument();
    // Prints (or overprints) every page and column page of the book after one print dialog;
    // the book ends on the page where it started. FALSE when the dialog was cancelled.
    virtual bool PrintAllPages(bool overprint);
    // One print of the current page with its carry rows; TRUE when it was carried out.
    virtual bool PrintCurrentPage(bool overprint);

    bool OnCommand(int id) override;
    void OnPrepareContextMenu(QMenu* menu) override { AddContextMenuItems(menu); }

    void OnSetOutputMode(int mode);
    void OnToggleUnreviewed();
    void OnNextColumnPage();
    void OnPreviousColumnPage();
    void OnNextAccount() { MoveAccount(true); }
    void OnPreviousAccount() { MoveAccount(false); }

    // What F2 opens: the template and form numbers of the catalogue entry and its one parameter
    // (the voucher key). The default opens the entry of the function box; returns the opener
    // installed before.
    using DocumentOpener = std::function<bool(int templateNumber, int form, const QStringList& parameters)>;
    static DocumentOpener SetDocumentOpener(DocumentOpener opener);
    // Opens a catalogue entry through the installed opener (the ledger's tables use it too).
    static bool OpenLedgerForm(int templateNumber, int form, const QStringList& parameters);

    // The rows with red rulings as the screen shows them: for each row 0, 1 or 2 lines.
    int RulingCount(int row) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void MoveAccount(bool next);
    // Whether F2 may open the row's voucher: a line, right "10" (of the double-entry ledger for
    // its vouchers in the single-entry one) and, with `checkYear`, not of an earlier year.
    bool MayFindVoucher(int row, bool checkYear) const;
    // The current row's key and unit for F2; empty when the row has none.
    QString VoucherKey(int row) const;
    void RefreshBook();
};

// Installs the book template's makers and the entry windows' detail-book command.
void InstallBookWindows();
