#pragma once
// The first month of a new user, kept through the real windows up to two reviewed vouchers: a
// book made from the 2006 example in a folder that did not exist, 101's password, a
// sub-account, opening balances, two vouchers typed and saved by keys, a second operator
// reviewing them. The ledger's and the report's window tests go on from there.

#include "CwBookDoc.h"
#include "CwBookView.h"
#include "CwYeDoc.h"
#include "CwpzDoc.h"
#include "CwpzView.h"
#include "KxDocTemplate.h"
#include "LedgerWindowsFixture.h"

#include <QTemporaryDir>

#include <memory>
#include <utility>

class FirstMonthBookTest : public LedgerWindowsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The whole road to January's two reviewed vouchers: 3,000 of cash and capital at the
    // year's start, 50,000 of capital paid into 100201, 2,000 drawn from it as cash.
    void KeepJanuary();

    // The steps of the road, in their order.
    void MakeBook();
    void SetAdministratorPassword();
    void AddBankSubAccount();
    void EnterOpeningBalances(const QList<std::pair<QString, QString>>& amounts);
    void EnterVoucher(const QString& summary, const char* debit, const char* credit, const char* amount,
                      const QString& shot);
    void ReviewVouchers();

    void BecomeOperator(const char* code, const char* name);
    // The voucher window, new (mode 0) or on the keys the directory hands over (mode 1).
    bool Open(int mode);
    static void Keys(QWidget* view, const QString& text);
    CCwpzView* View() const { return frame->GetVoucherView(); }
    int Col(int id) const { return doc->FindValueColumn(id); }
    void ClickIn(int row, int column);
    void Type(int row, int id, const QString& text);
    void TypeNote(const char* name, const QString& text);
    void EnsureRows(int rows);
    // Shows `view` as a window of its own and keeps its picture.
    static void ShowAndShoot(QWidget* view, const QString& shot);

    // The folder the book was made in.
    QString m_folder;
    QTemporaryDir m_dir;
    CBookOpenValues m_bookAnswer;
    CCwBookDoc::OpenDialog m_previousDialog;
    CCwBookView::DocumentOpener m_previousOpener;
    CKxDocTemplate m_balanceTemplate{307, nullptr, nullptr, 106, false};
    CKxDocTemplate m_bookTemplate{307, nullptr, nullptr, 104, false};
    std::unique_ptr<CCwYeDoc> m_balanceDoc;
    std::unique_ptr<CCwYeView> m_balanceView;
    std::unique_ptr<CCwBookDoc> m_bookDoc;
    std::unique_ptr<CCwBookView> m_bookView;
    CKxDatabase m_book{0};
    std::unique_ptr<CKxDocTemplate> m_template;
    CCwpzDoc* doc = nullptr;
    CCwpzChild* frame = nullptr;
    CCwpzDoc::UnitChooser m_previousChooser;
    int m_savedYear = 0;
    int m_savedKind = -1;
    QString m_savedBookDir;
    QString m_savedOperator;
};
