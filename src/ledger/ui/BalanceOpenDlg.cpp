/*
 * Lets the user choose what a balance table is opened with and checks the choice before the dialog
 * closes. The constructor takes the request into members and builds the controls under fixed ids,
 * through which the other methods find them again. OnInitDialog then shows, hides and fills the
 * controls according to m_nKind and m_nModule. Each change of the account ends in RefreshAccount,
 * which reloads the account and derives from its accounting flags which styles and auxiliary
 * option are offered. On confirmation CheckAndSave collects the filters, has CheckAccounts test
 * the account text and stores the result in the members for the caller to read.
 */
#include "BalanceOpenDlg.h"

#include "CarryOverComboCtrl.h"
#include "CwPrjDlg.h"
#include "CwYeDoc.h"
#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "VoucherBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Indexed directly by m_nKind. Slot 2 is only a placeholder, since OnInitDialog refuses that kind
// before the table is read.
const char* const kBalanceKindNames[5] = {"余额及发生额表", "余额表", "", "往来账余额表", "往来账账龄表"};

// Combo entries are built as key, space, name, so the part before the first space gives the key
// back: "1122 ABC" yields "1122". An empty entry yields an empty string.
QString BalanceFirstWord(const QString& text)
{
    return text.section(QLatin1Char(' '), 0, 0).trimmed();
}

QComboBox* BalanceCombo(QWidget* parent, int id)
{
    auto* box = new QComboBox(parent);
    KxSetControlId(box, id);
    return box;
}

} // namespace

CBalanceOpenDlg::CBalanceOpenDlg(CKxDatabase* db, int kind, int module, const QString& account, const QString aux[5],
                                 const QString& year, const QString months[2], const QString days[2], int style,
                                 int includeUnreviewed, int includeAux, int allSubAccounts, QWidget* parent)
    : CKxVrkDlg(773, db, parent), m_nKind(kind), m_nModule(module), m_account(module), m_representative(module),
      m_nStyle(style), m_bIncludeUnreviewed(includeUnreviewed), m_bIncludeAux(includeAux),
      m_bAllSubAccounts(allSubAccounts)
{
    // The whole text is kept as the code, so it may hold several codes joined by ";" until
    // CheckAccounts splits it.
    m_account.CodeValue() = account;
    for (int k = 0; k < 5; ++k)
        m_strAux[k] = aux[k];
    m_strYear = m_strYear1 = m_strYear2 = year;
    m_strMonth1 = months[0];
    m_strMonth2 = months[1];
    m_strDay1 = days[0];
    m_strDay2 = days[1];
    m_bDayOptional = true;

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto label = [&](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        KxSetControlId(l, id);
        return l;
    };
    grid->addWidget(label(1151, QStringLiteral("&K.科目：")), row, 0);
    auto* accountEdit = new CKxEdit(this);
    KxSetControlId(accountEdit, 1155);
    accountEdit->setMaxLength(200);
    grid->addWidget(accountEdit, row, 1, 1, 3);
    auto* pick = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(pick, 1156);
    grid->addWidget(pick, row++, 4);
    grid->addWidget(label(1157, QStringLiteral("&R.往来根科目：")), row, 0);
    m_pRoot = BalanceCombo(this, 1159);
    grid->addWidget(m_pRoot, row++, 1, 1, 3);
    grid->addWidget(label(1160, QStringLiteral("&L.样式：")), row, 0);
    m_pStyle = BalanceCombo(this, 1158);
    grid->addWidget(m_pStyle, row++, 1, 1, 3);
    // The class combos have scattered ids and need a table, while the labels, code fields and
    // buttons of a row are found as 1050 + k, 1040 + k and 1045 + k. FillAuxRows and CheckAndSave
    // rely on the same arithmetic.
    const int classIds[5] = {1031, 1032, 1033, 1036, 1039};
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(label(1050 + k, QStringLiteral("&%1：").arg(k + 1)), row, 0);
        m_pClass[k] = BalanceCombo(this, classIds[k]);
        grid->addWidget(m_pClass[k], row, 1);
        auto* code = new CKxEdit(this);
        KxSetControlId(code, 1040 + k);
        code->setMaxLength(200);
        grid->addWidget(code, row, 2, 1, 2);
        auto* button = new QPushButton(QStringLiteral("…"), this);
        KxSetControlId(button, 1045 + k);
        grid->addWidget(button, row++, 4);
        // k and code are captured by value because both end with the loop pass. The field shows
        // codes without their class character, so it is put in front for the chart and cut off
        // again: class "3" with "01" opens at "301", and a picked "3015" comes back as "015".
        connect(button, &QPushButton::clicked, this, [this, k, code] {
            const QString letter = m_pClass[k]->currentIndex() >= 0 ? m_pClass[k]->currentText().left(1) : QString();
            if (letter.trimmed().isEmpty())
                return;
            CCwPrjDlg items(m_pDatabase, 2, -1, 0, -1, letter + code->text().trimmed(), nullptr, 760, true, this);
            if (items.DoModal() == IDOK && items.Chart())
                code->setText(items.Chart()->CodeValue().trimmed().mid(1));
            code->setFocus();
        });
    }
    grid->addWidget(label(1150, QStringLiteral("&Y.时段：")), row, 0);
    grid->addWidget(BalanceCombo(this, 2004), row, 1);
    grid->addWidget(BalanceCombo(this, 2008), row, 2);
    grid->addWidget(BalanceCombo(this, 2009), row, 3);
    auto* to = new QCheckBox(QStringLiteral("至"), this);
    KxSetControlId(to, 2013);
    grid->addWidget(to, row++, 4);
    grid->addWidget(BalanceCombo(this, 2011), row, 2);
    grid->addWidget(BalanceCombo(this, 2012), row++, 3);
    grid->addWidget(label(1161, QStringLiteral("结转：")), row, 0);
    m_pCarry = BalanceCombo(this, 1212);
    grid->addWidget(m_pCarry, row++, 1, 1, 3);
    const struct
    {
        int id;
        const char* text;
    } checks[] = {{1152, "&Z.所有子目"}, {1153, "&F.含辅助账"}, {1154, "&A.包含未复核凭证"}};
    for (const auto& c : checks) {
        auto* box = new QCheckBox(QString::fromUtf8(c.text), this);
        KxSetControlId(box, c.id);
        grid->addWidget(box, row++, 1, 1, 3);
    }
    grid->addWidget(label(2000, QStringLiteral("独立核算单位：")), row, 0);
    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    grid->addWidget(ok, row, 3);
    grid->addWidget(cancel, row, 4);

    // textEdited fires for typing but not for setText, so each place that sets the field from code
    // has to call RefreshAccount itself.
    connect(accountEdit, &QLineEdit::textEdited, this, [this] { RefreshAccount(); });
    // The chart at the typed code (within the root for the current-account tables).
    connect(pick, &QPushButton::clicked, this, [this, accountEdit] {
        // Only the first code of a list serves as the starting point, with the root as fallback
        // when nothing is typed. A picked account replaces the whole list, not just that first
        // code.
        const QString typed = accountEdit->text().section(QLatin1Char(';'), 0, 0).trimmed();
        const QString root = m_nKind > 1 ? m_strRoot : QString();
        CCwPrjDlg chart(m_pDatabase, 2, m_nModule, 0, -1, typed.isEmpty() ? root : typed, root.isEmpty() ? nullptr : &root,
                        760, true, this);
        if (chart.DoModal() == IDOK && chart.Chart())
            accountEdit->setText(chart.Chart()->CodeValue().trimmed());
        RefreshAccount();
        accountEdit->setFocus();
    });
    // activated comes only from the user, so FillStyles can rebuild the list and set its index
    // without running this handler.
    connect(m_pStyle, qOverload<int>(&QComboBox::activated), this,
            [this] { m_nStyle = TextToInt(BalanceFirstWord(m_pStyle->currentText()), 0); });
    connect(m_pRoot, qOverload<int>(&QComboBox::activated), this, [this] {
        const QString root = BalanceFirstWord(m_pRoot->currentText());
        // Choosing the same root again keeps the typed accounts. A different root clears them,
        // because CheckAccounts requires the accounts of these kinds to begin with the root's
        // code.
        if (root != m_strRoot) {
            m_strRoot = root;
            if (auto* edit = Item<QLineEdit>(1155))
                edit->clear();
            RefreshAccount();
        }
    });
    // The auxiliary option depends on this box as well as on the account, so a click has to run
    // the same refresh as an edit.
    connect(Item<QCheckBox>(1152), &QCheckBox::clicked, this, [this] { RefreshAccount(); });
    for (int k = 0; k < 5; ++k) {
        connect(m_pClass[k], qOverload<int>(&QComboBox::activated), this, [this, k] {
            const bool chosen = !m_pClass[k]->currentText().trimmed().isEmpty();
            ShowItem(1040 + k, 1, chosen ? 1 : 0);
            ShowItem(1045 + k, 1, chosen ? 1 : 0);
            // Going back to the blank class also empties the code field, so that an old code does
            // not reappear under the class chosen next.
            if (!chosen) {
                if (auto* edit = Item<QLineEdit>(1040 + k))
                    edit->clear();
            }
        });
    }
}

CBalanceOpenDlg::~CBalanceOpenDlg() = default;

bool CBalanceOpenDlg::OnInitDialog()
{
    // Kinds 0, 1, 3 and 4 pass. The test must come before the title, which uses m_nKind as an
    // array index.
    if (m_nKind < 0 || m_nKind > 4 || m_nKind == 2)
        return false;
    setWindowTitle(QStringLiteral("打开%1").arg(QString::fromUtf8(kBalanceKindNames[m_nKind])));
    CKxVrkDlg::OnInitDialog();
    InitUnitSelector(-1, -1, -1, 1, QString(), QStringLiteral("全部"));
    // The two families of tables share one layout: kinds 0 and 1 do without the root row, kinds 3
    // and 4 without the style row. The latter also need at least one root account, and the dialog
    // does not start when none is found.
    if (m_nKind < 3) {
        ShowItem(1157, 0);
        ShowItem(1159, 0);
    } else {
        ShowItem(1160, 0);
        ShowItem(1158, 0);
        CKxTabArray roots;
        const QString unit = GetCurrentUnitCode();
        CCwPrj(m_nModule).LoadByProperty(m_pDatabase, m_nModule, CCwPrj::P_CURRENT, 2, nullptr, &unit, &roots);
        if (roots.GetSize() == 0) {
            KxMessageBox(QStringLiteral("未设置%1根科目!").arg(QStringLiteral("往来客户")), MB_OK | MB_ICONERROR);
            return false;
        }
        // A root that is not in the list falls back to the first entry. m_strRoot is then read
        // back from the combo, so it matches what is displayed even if the caller passed nothing
        // or an outdated code.
        int selected = 0;
        for (int i = 0; i < roots.GetSize(); ++i) {
            m_pRoot->addItem(QStringLiteral("%1 %2").arg(roots[i].CodeValue().trimmed(), roots[i].NameValue()));
            if (roots[i].CodeValue().trimmed() == m_strRoot)
                selected = i;
        }
        m_pRoot->setCurrentIndex(selected);
        m_strRoot = BalanceFirstWord(m_pRoot->currentText());
    }
    FillAuxRows();
    // Only kind 0 covers a span of time. The others work with a single point, so the controls for
    // the end of the range disappear and the label changes to match.
    if (m_nKind != 0) {
        ShowItem(2013, 0);
        ShowItem(2011, 0);
        ShowItem(2012, 0);
        if (auto* l = Item<QLabel>(1150))
            l->setText(QStringLiteral("&Y.时间："));
    }
    // The carry-over choice exists only for module 1 with kinds 0 and 1; elsewhere the flag is
    // forced to -1. Entry 0 stands for no flag, so a stored flag that matches no later entry also
    // becomes -1.
    if (m_nModule == 1 && m_nKind < 2) {
        CLedgerBookContext context(m_pDatabase, 1);
        FillCarryOverFlagCombo(context, m_pCarry, true);
        int index = 0;
        for (int i = 0; i < m_pCarry->count(); ++i) {
            if (m_nCarryFlag >= 0 && BalanceFirstWord(m_pCarry->itemText(i)) == QString::number(m_nCarryFlag))
                index = i;
        }
        m_pCarry->setCurrentIndex(index);
        if (index == 0)
            m_nCarryFlag = -1;
    } else {
        ShowItem(1161, 0);
        ShowItem(1212, 0);
        m_nCarryFlag = -1;
    }
    ShowItem(1154, m_nModule == 1 ? 1 : 0);
    if (m_nKind == 4)
        ShowItem(1152, 0);
    // The controls must be filled before RefreshAccount, which reads the account field and the
    // sub-account box. In the other order it would take the still empty field as the account and
    // lose the caller's text.
    UpdateData(false);
    RefreshAccount();
    return true;
}

// Offers in each row the class characters that occur in the book's column for that position, and
// hides rows where there are none. Kinds 3 and 4 run no query, so all five rows stay hidden for
// them.
void CBalanceOpenDlg::FillAuxRows()
{
    for (int k = 0; k < 5; ++k) {
        QComboBox* box = m_pClass[k];
        box->clear();
        bool any = false;
        if (m_nKind < 2) {
            // Table and column come from numbers, never from typed text.
            QStringList letters[1];
            m_pDatabase->QueryStringColumns(
                QStringLiteral("Select Left(K%1,1) From CwBook%2 Group By Left(K%1,1) Order By Left(K%1,1)")
                    .arg(QString::number(k), QString::number(m_nModule == 2 ? 2 : 1)),
                QString(), QVariantList(), letters, 1);
            // A blank value in the book becomes a blank entry, which lets the user choose no
            // filter, but it does not count towards showing the row. A class without a matching
            // account is still listed, with an empty name.
            for (const QString& raw : letters[0]) {
                const QString letter = raw.trimmed();
                if (letter.isEmpty()) {
                    box->addItem(QString());
                    continue;
                }
                CKxTabArray found;
                QString name;
                if (CCwPrj(-1).LoadByKey(m_pDatabase, -1, letter, &found, CKxTab::MATCH_KEY, nullptr, -1) > 0
                    && found.GetSize() > 0)
                    name = found[0].NameValue();
                box->addItem(QStringLiteral("%1.%2").arg(letter, name));
                any = true;
            }
        }
        const bool shown = any;
        ShowItem(1050 + k, shown ? 1 : 0);
        box->setVisible(shown);
        ShowItem(1040 + k, shown ? 1 : 0);
        ShowItem(1045 + k, shown ? 1 : 0);
        if (!shown)
            continue;
        // Splits a stored filter into class and code: "3015" selects the entry starting with "3."
        // and puts "015" in the field. If the class no longer occurs in the book, nothing is
        // selected and the filter is dropped.
        int index = -1;
        if (!m_strAux[k].isEmpty()) {
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemText(i).startsWith(m_strAux[k].left(1) + QLatin1Char('.')))
                    index = i;
            }
        }
        box->setCurrentIndex(index);
        if (auto* edit = Item<QLineEdit>(1040 + k))
            edit->setText(index >= 0 ? m_strAux[k].mid(1) : QString());
        if (index < 0)
            m_strAux[k].clear();
    }
}

// Binds only the account text and the three flags. The auxiliary filters and the carry-over flag
// are put together from several controls, so CheckAndSave reads those itself.
bool CBalanceOpenDlg::DoDataExchange(bool save)
{
    QString account = m_account.CodeValue();
    DDX_Text(save, 1155, account);
    if (save)
        m_account.CodeValue() = account;
    DDX_Check(save, 1152, m_bAllSubAccounts);
    DDX_Check(save, 1153, m_bIncludeAux);
    DDX_Check(save, 1154, m_bIncludeUnreviewed);
    return true;
}

// Keeps the current style if the account still supports it and otherwise takes the first choice:
// with choices 1 and 3, a style of 2 becomes 1. An empty list gives style 0, since value() returns
// a default for a missing index.
void CBalanceOpenDlg::FillStyles(int modes)
{
    m_pStyle->clear();
    int index = 0;
    const QList<int> styles = BalanceStyleChoices(modes);
    for (int i = 0; i < styles.size(); ++i) {
        m_pStyle->addItem(BalanceStyleText(styles[i]));
        if (styles[i] == m_nStyle)
            index = i;
    }
    m_pStyle->setCurrentIndex(index);
    m_nStyle = styles.value(index);
}

void CBalanceOpenDlg::RefreshAccount()
{
    QString text = m_account.CodeValue();
    if (auto* edit = Item<QLineEdit>(1155))
        text = edit->text();
    // Starting from a fresh object keeps details of the previous account from surviving when the
    // new text loads nothing. The text itself is put back in both cases, so a list or a half-typed
    // code is not replaced by what was loaded.
    m_account = CCwPrj(m_nModule);
    m_account.CodeValue() = text;
    CCwPrj loaded(m_nModule);
    m_nFamilyCount = text.isEmpty() ? 0 : loaded.LoadAccountFamily(m_pDatabase, m_nModule, text.trimmed(), false, nullptr);
    if (m_nFamilyCount > 0) {
        m_account = loaded;
        m_account.CodeValue() = text;
    }
    // The flags of all listed codes are combined, so one account is enough to make an option
    // available. For example, 1 and 6 give 7: bit 4 sets m_bHasAux and the remaining 3 selects the
    // styles. Kinds 3 and 4 keep 0.
    int modes = 0;
    if (m_nKind < 2) {
        QStringList codes;
        CKxTab::SplitCodeList(false, text, codes);
        for (const QString& code : codes)
            modes |= CCwPrj(m_nModule).GetSubtreeAccountingFlags(m_pDatabase, m_nModule, code.trimmed());
        if (codes.isEmpty())
            modes = CCwPrj(m_nModule).GetSubtreeAccountingFlags(m_pDatabase, m_nModule, QString());
    }
    m_bHasAux = modes & 4 ? 1 : 0;
    auto* all = Item<QCheckBox>(1152);
    // Auxiliary accounts can be included only together with all sub-accounts and only if bit 4 was
    // found. When the box goes away its flag is reset too, so a hidden choice has no effect.
    const bool auxShown = all && all->isChecked() && m_bHasAux;
    ShowItem(1153, auxShown ? 1 : 0, auxShown ? 1 : 0);
    if (!auxShown)
        m_bIncludeAux = 0;
    FillStyles(modes & 3);
}

// Tests the list from cheap to costly: equal code lengths, then the root prefix, then the lookups
// in the database. It may rewrite the text, and some accepted paths leave the representative or
// familyCount as they came in, so the caller must pass initialised values.
bool CBalanceOpenDlg::CheckAccounts(CKxDatabase* db, int module, int kind, const QString& root, QString& text,
                                    CCwPrj& representative, int* familyCount, QString* message)
{
    auto fail = [&](const QString& why) {
        if (message)
            *message = why;
        return false;
    };
    QStringList codes;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            codes << part.trimmed();
    }
    // Equal length is the test for one level: "1001;100201" is refused at the second code, 6
    // characters against 4.
    for (const QString& code : codes) {
        if (code.size() != codes.first().size())
            return fail(QStringLiteral("<%1>不是同级科目！").arg(code));
    }
    CCwPrj loaded(module);
    // Nothing typed means the root itself. Without a root the text stays empty, which is accepted,
    // and familyCount is left alone.
    if (codes.isEmpty()) {
        text = root;
        representative = CCwPrj(module);
        representative.CodeValue() = text;
        if (!text.isEmpty() && familyCount)
            *familyCount = loaded.LoadAccountFamily(db, module, text, false, nullptr);
        return true;
    }
    if (text == root)
        return true;
    if (kind > 1 && !codes.first().startsWith(root))
        return fail(QStringLiteral("不是%1根科目%2、或其类组科目！").arg(QStringLiteral("往来客户"), root));
    // A single code is written back trimmed, so "1001; " becomes "1001". The count is handed out
    // before the test for 0, so the caller also sees it on a refusal.
    if (codes.size() == 1) {
        text = codes.first();
        const int count = loaded.LoadAccountFamily(db, module, text, false, nullptr);
        if (familyCount)
            *familyCount = count;
        if (count == 0)
            return fail(QStringLiteral("科目不存在！"));
        representative = loaded;
        representative.CodeValue() = text;
        return true;
    }
    // For several codes the first one supplies the representative, and its parent is the prefix
    // that the others must share. With parent "1001", "100101;100102" passes and "100101;100201"
    // fails. Accounts without a parent are checked only for existence.
    const QString unit = GetCurrentUnitCode();
    CKxTabArray first;
    if (loaded.LoadByKey(db, module, codes.first(), &first, CKxTab::MATCH_KEY, &unit, 0) > 0 && first.GetSize() > 0)
        representative = CCwPrj(first[0]);
    const QString parent = representative.ParentValue().trimmed();
    for (const QString& code : codes) {
        CKxTabArray found;
        if (CCwPrj(module).LoadByKey(db, module, code, &found, CKxTab::MATCH_KEY, nullptr, -1) <= 0
            || found.GetSize() == 0)
            return fail(QStringLiteral("科目<%1>不存在！").arg(code));
        if (!parent.isEmpty() && !code.startsWith(parent))
            return fail(QStringLiteral("科目<%1>与<%2>不同父科目！").arg(code, codes.first()));
    }
    return true;
}

bool CBalanceOpenDlg::CheckAndSave()
{
    for (int k = 0; k < 5; ++k) {
        const QString chosen = m_pClass[k]->currentIndex() >= 0 ? m_pClass[k]->currentText() : QString();
        auto* edit = Item<QLineEdit>(1040 + k);
        // Reverses the split made in FillAuxRows: a class entry starting with "3." and the code
        // "015" are stored as "3015". A blank class discards whatever the field holds.
        m_strAux[k] = chosen.trimmed().isEmpty() ? QString() : chosen.left(1) + (edit ? edit->text().trimmed() : QString());
    }
    m_nCarryFlag = -1;
    if (m_nModule == 1 && m_nKind < 2 && m_pCarry->currentIndex() > 0)
        m_nCarryFlag = TextToInt(BalanceFirstWord(m_pCarry->currentText()), -1);
    QString text = m_account.CodeValue();
    QString message;
    // The check works on local copies, so a refusal leaves m_representative and m_nFamilyCount
    // unchanged. family starts from the current count because CheckAccounts sets it only on some
    // paths.
    CCwPrj representative(m_nModule);
    int family = m_nFamilyCount;
    if (!CheckAccounts(m_pDatabase, m_nModule, m_nKind, m_nKind > 1 ? m_strRoot : QString(), text, representative,
                       &family, &message))
        return FailAt(1155, message, MB_OK | MB_ICONERROR);
    // The field must receive the checked text first, since RefreshAccount reads it from there. The
    // family count is restored afterwards because RefreshAccount recounts it from the whole text.
    if (auto* edit = Item<QLineEdit>(1155))
        edit->setText(text);
    m_account.CodeValue() = text;
    RefreshAccount();
    m_account.CodeValue() = text;
    m_nFamilyCount = family;
    m_representative = representative;
    // CheckAccounts accepts text equal to the root without filling the representative, so its code
    // is supplied here.
    if (m_representative.CodeValue().isEmpty())
        m_representative.CodeValue() = text;
    return CKxVrkDlg::CheckAndSave();
}
