/*
 * Runs the entry form of one cashier document, new or existing, up to its saving and printing.
 * OnInitDialog loads the document into m_doc, hides the controls its kind does not use and keeps a
 * copy in m_stored for the save. DoDataExchange moves values between the controls and the members;
 * handlers that refill the form read it first, so typed text survives. While m_filling is set, the
 * party and paying-in account handlers ignore changes made by code. CheckAndSave writes the
 * document and prints only after that has worked.
 */
#include "XmZpDlg.h"

#include "AccountInputDlg.h"
#include "Bk.h"
#include "BankDlg.h"
#include "JkGrid.h"
#include "KxComboHelpers.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxNumber.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "KxPrompt.h"
#include "SlipKind.h"
#include "YsPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes one line of a text that packs several values, counted from 0: in "a\nb" index 1 gives b
// and index 2 gives an empty string.
QString Field(const QString& text, int index)
{
    const QStringList fields = text.split(u'\n');
    return index < fields.size() ? fields[index] : QString();
}

// Cuts a list entry such as "101 Name" at its first blank, which leaves 101; an entry without a
// blank is taken whole.
QString CodeOf(const QString& entry)
{
    const QString text = entry.trimmed();
    const int blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

// An editable combo that asks for its entries when it drops down.
class CHistoryCombo : public QComboBox
{
public:
    CHistoryCombo(QWidget* parent, std::function<void()> offer) : QComboBox(parent), m_offer(std::move(offer)) {}
    void showPopup() override
    {
        // The entries must be in place before the base class opens the list, or it would show the
        // old ones.
        m_offer();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_offer;
};

void FillFunds(QComboBox* combo, const QStringList& entries, const QString& code)
{
    combo->clear();
    combo->addItems(entries);
    // Qt selects the first entry by itself when an empty combo is filled. Without this reset, a
    // code that is not in the list would look like a choice of the first fund.
    combo->setCurrentIndex(-1);
    for (int i = 0; i < entries.size(); ++i)
        if (CodeOf(entries[i]) == code)
            combo->setCurrentIndex(i);
}

} // namespace

// m_fen and m_counts run in parallel, one entry for each row. The connected signal also fires when
// code changes a row, which is why m_loading exists.
CXmZpNoteList::CXmZpNoteList(QWidget* parent) : CKxListCtrl(parent)
{
    GetNoteDenominations(&m_fen);
    m_counts = QList<int>(m_fen.size(), 0);
    connect(this, &QTreeWidget::itemChanged, this, &CXmZpNoteList::OnEndLabelEdit);
}

void CXmZpNoteList::SetupColumns()
{
    SetColumns({QStringLiteral("张数"), QStringLiteral("面值")}, {60, 80});
}

void CXmZpNoteList::LoadRows()
{
    // Adding rows and setting their flags can raise itemChanged; the flag keeps OnEndLabelEdit
    // from taking that for typing.
    m_loading = true;
    DeleteAllRows();
    for (int i = 0; i < m_fen.size(); ++i) {
        // A list of counts shorter than the denominations is read as zeros for the rest.
        AddRow({QString::number(m_counts.value(i)), GetDenominationName(m_fen[i])});
        topLevelItem(i)->setFlags(topLevelItem(i)->flags() | Qt::ItemIsEditable);
    }
    m_loading = false;
}

void CXmZpNoteList::EditCount()
{
    // Edits the count column of the selected row. The list is disabled while the amount is typed
    // by hand, and then no edit starts.
    const int row = GetSelectedIndex();
    if (row >= 0 && isEnabled())
        editItem(topLevelItem(row), 0);
}

bool CXmZpNoteList::IsCommandAllowed(int id) const
{
    Q_UNUSED(id);
    // Rows are the fixed denominations: nothing is added, removed, cut or pasted.
    return false;
}

void CXmZpNoteList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2 || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // While a count is being edited, these keys go on to the base class instead of starting
        // another edit.
        if (state() != QAbstractItemView::EditingState) {
            EditCount();
            return;
        }
    }
    CKxListCtrl::keyPressEvent(e);
}

void CXmZpNoteList::mouseDoubleClickEvent(QMouseEvent* e)
{
    Q_UNUSED(e);
    // Goes to the count even when the face value was clicked; the base class does not see the
    // event.
    EditCount();
}

void CXmZpNoteList::OnEndLabelEdit(QTreeWidgetItem* item, int column)
{
    if (m_loading || column != 0)
        return;
    const int row = indexOfTopLevelItem(item);
    const QString typed = item->text(0).trimmed();
    bool digits = !typed.isEmpty();
    // isDigit also accepts digits of other scripts, so the second test narrows it to 0 to 9. An
    // empty text, "-5" and "1.5" all fail and leave the count as it was.
    for (const QChar c : typed)
        digits = digits && c.isDigit() && c.unicode() < 128;
    // Needs an entry in m_counts for this row, unlike LoadRows, which tolerates a short list. A
    // number too large for an int becomes 0.
    if (digits)
        m_counts[row] = typed.toInt();
    // Writes the accepted count back, so "007" turns into 7 and a rejected text into the old
    // count. The flag is needed because setText raises itemChanged again and would call this
    // method from within itself.
    m_loading = true;
    item->setText(0, QString::number(m_counts[row]));
    m_loading = false;
    if (digits)
        emit countsChanged();
}

// Builds the controls for every kind of document; OnInitDialog hides the ones that do not apply.
// Until a stored document is loaded, m_doc holds just the key values passed in and a default date.
CXmZpDlg::CXmZpDlg(CKxDatabase* db, int mode, int kind, int way, const QString& year, const QString& number,
                   QWidget* parent)
    : CKxVrkDlg(812, db, parent), m_mode(mode)
{
    m_stored.LB = kind;
    m_stored.Fs = way;
    m_stored.TT = year;
    m_stored.DH = number;
    m_stored.T = NormalizeDateCode(QString());
    m_doc = m_stored;

    setWindowTitle(QStringLiteral("开支票"));
    auto* grid = new QGridLayout;
    int r = 0;
    auto label = [this](int id, const QString& text) {
        auto* l = new QLabel(text, this);
        KxSetControlId(l, id);
        return l;
    };
    auto combo = [this](int id, bool editable) {
        // The editable combos look up their own earlier entries on dropping down, and
        // OfferEarlierValues picks the column by this id. An id without a column there offers
        // nothing.
        auto* c = editable ? new CHistoryCombo(this, [this, id] { OfferEarlierValues(id); }) : new QComboBox(this);
        KxSetControlId(c, id);
        c->setEditable(editable);
        return c;
    };
    auto edit = [this](int id) {
        auto* e = new CKxEdit(this);
        KxSetControlId(e, id);
        return e;
    };
    // The row counter r moves on with the last widget of each row, so a widget added to a row has
    // to come before the r++.
    grid->addWidget(label(1006, QStringLiteral("开票时间：")), r, 0);
    auto* dateRow = new QHBoxLayout;
    for (int id : {2004, 2005, 2006})
        dateRow->addWidget(combo(id, false));
    grid->addLayout(dateRow, r++, 1, 1, 3);
    grid->addWidget(label(1000, QStringLiteral("单据号：")), r, 0);
    grid->addWidget(combo(1005, false), r, 1);
    grid->addWidget(edit(1313), r++, 2, 1, 2);
    grid->addWidget(label(1011, QStringLiteral("支付密码：")), r, 0);
    grid->addWidget(edit(1316), r++, 1, 1, 3);
    grid->addWidget(label(1002, QString()), r, 0);
    grid->addWidget(combo(1003, false), r++, 1, 1, 3);
    grid->addWidget(label(1001, QString()), r, 0);
    grid->addWidget(combo(1015, false), r, 1);
    auto* choose = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(choose, 1322);
    auto* add = new QPushButton(QStringLiteral("增"), this);
    KxSetControlId(add, 1323);
    grid->addWidget(choose, r, 2);
    grid->addWidget(add, r++, 3);
    grid->addWidget(combo(1007, true), r++, 1, 1, 3);
    grid->addWidget(label(1004, QString()), r, 0);
    grid->addWidget(combo(1008, true), r++, 1, 1, 3);
    grid->addWidget(label(1009, QStringLiteral("金额：")), r, 0);
    grid->addWidget(edit(1314), r++, 1, 1, 3);

    auto* bills = new QGroupBox(QStringLiteral("进账票据"), this);
    KxSetControlId(bills, 1020);
    auto* billGrid = new QGridLayout(bills);
    billGrid->addWidget(label(1017, QStringLiteral("种类：")), 0, 0);
    billGrid->addWidget(combo(1018, true), 0, 1);
    billGrid->addWidget(label(1021, QStringLiteral("张数：")), 0, 2);
    billGrid->addWidget(edit(1315), 0, 3);
    billGrid->addWidget(label(1019, QStringLiteral("号码：")), 1, 0);
    billGrid->addWidget(edit(1326), 1, 1, 1, 3);
    grid->addWidget(bills, r++, 0, 1, 4);

    auto* extra = new QGroupBox(QStringLiteral("附加信息"), this);
    KxSetControlId(extra, 1010);
    auto* extraGrid = new QGridLayout(extra);
    const int lineIds[3] = {1318, 1319, 1320};
    const QString marks[3] = {QStringLiteral("①"), QStringLiteral("②"), QStringLiteral("③")};
    // The ids 1012, 1013 and 1014 must stay consecutive, because the data exchange reaches the
    // three combos as 1012 + i.
    for (int i = 0; i < 3; ++i) {
        extraGrid->addWidget(label(lineIds[i], marks[i]), i, 0);
        extraGrid->addWidget(combo(1012 + i, true), i, 1);
    }
    grid->addWidget(extra, r++, 0, 1, 4);

    auto* notesColumn = new QVBoxLayout;
    auto* countBox = new QCheckBox(QStringLiteral("在右框中录入现钞张数："), this);
    KxSetControlId(countBox, 1327);
    notesColumn->addWidget(countBox);
    notesColumn->addWidget(label(1325, QStringLiteral("在下框中，双击或按F2键可录入现钞张数。")));
    m_notes = new CXmZpNoteList(this);
    KxSetControlId(m_notes, 1324);
    notesColumn->addWidget(m_notes, 1);

    auto* payColumn = new QVBoxLayout;
    payColumn->addWidget(label(1022, QStringLiteral("缴款科目：")));
    auto* payRow = new QHBoxLayout;
    payRow->addWidget(combo(1023, true), 1);
    auto* choosePay = new QPushButton(QStringLiteral("…"), this);
    KxSetControlId(choosePay, 1328);
    payRow->addWidget(choosePay);
    payColumn->addLayout(payRow);
    auto* payName = edit(1024);
    payName->setReadOnly(true);
    payColumn->addWidget(payName);
    m_grid = new CJkGrid(this);
    KxSetControlId(m_grid, 1016);
    m_grid->setMinimumWidth(440);
    payColumn->addWidget(m_grid, 1);

    auto* buttons = new QVBoxLayout;
    const struct
    {
        int id;
        const char* text;
    } defs[] = {{IDOK, "&P.保存并套打"}, {1321, "&A.保存并全打"}, {1317, "&S.保存"}, {IDCANCEL, "&X.取消"}};
    for (const auto& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.text), this);
        KxSetControlId(b, d.id);
        // Qt makes buttons in a dialog auto-default, so Enter could press one of these; turning
        // that off keeps a save from starting this way.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(notesColumn);
    layout->addLayout(payColumn);
    layout->addLayout(buttons);

    // Qt's clicked and activated signals come only from the user, so filling the check box or the
    // way combo from code runs no handler. The edit text of 1023 and the index of 1015 also report
    // changes made by code, and their handlers therefore test m_filling.
    connect(countBox, &QCheckBox::clicked, this, [this] { OnNoteCountCheck(); });
    connect(m_notes, &CXmZpNoteList::countsChanged, this, [this] { OnCountsChanged(); });
    connect(Item<QComboBox>(1005), QOverload<int>::of(&QComboBox::activated), this, [this] { OnWayCloseUp(); });
    connect(Item<QComboBox>(1023), &QComboBox::editTextChanged, this, [this] { OnPayAccountEdit(); });
    connect(m_grid, &CJkGrid::itemsChanged, this,
            [this](bool hasCodes, const QString& total) { OnItemsChanged(hasCodes, total); });
    connect(Item<QComboBox>(1015), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { OnPartySelChange(); });
}

CXmZpDlg::~CXmZpDlg() = default;

bool CXmZpDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    m_filling = true;
    const int kind = m_stored.LB;
    const QString unit = GetCurrentUnitCode();
    if (m_mode == 0) {
        // Loads into a copy, so that a document that is not found leaves m_doc with its starting
        // values.
        CYsMoneyRecord loaded = m_stored;
        m_lines.clear();
        if (loaded.LoadSlipTotal(&unit, kind, m_stored.Fs, m_stored.TT.left(4), m_stored.DH, &m_lines, m_pDatabase)
            > 0)
            m_doc = loaded;
    }
    // The date is held as eight digits: 20240315 splits into 2024, 03 and 15.
    m_strYear = m_doc.T.mid(0, 4);
    m_strMonth = m_doc.T.mid(4, 2);
    m_strDay = m_doc.T.mid(6, 2);
    // The register's year is the one the document may be dated in.
    m_nFirstYear = TextToInt(m_stored.TT.left(4));
    FillPeriodControls(this);
    setWindowTitle((m_mode ? QStringLiteral("新开") : QStringLiteral("修改")) + GetSlipTypeName(kind, -1));

    auto* ways = Item<QComboBox>(1005);
    if (GetWayCount(kind) > 0) {
        QList<int> codes;
        QStringList names;
        GetWayList(kind, &codes, &names);
        ways->addItems(names);
        // A way that is not in the list falls back to the first entry, and m_doc.Fs is then set
        // from the combo so that both agree. Kinds without ways hide the combo and use 0.
        const int at = codes.indexOf(m_doc.Fs);
        ways->setCurrentIndex(at < 0 ? 0 : at);
        m_doc.Fs = codes.value(ways->currentIndex());
    } else {
        ways->hide();
        m_doc.Fs = 0;
    }
    // Comes after the choice of the way, because the next number depends on it.
    if (m_mode == 1) {
        m_doc.DH = CYsMoneyRecord::NextNumber(nullptr, kind, m_doc.Fs, m_doc.TT, m_pDatabase);
        m_doc.My = 0;
        m_doc.DSH.clear();
    }
    Item<CKxEdit>(1313)->SetValueSpec(QStringLiteral("STRING DIGIT"), CYsMoneyRecord::NumberLength(kind, m_pDatabase),
                                      -1);
    if (IsPayingKind(kind))
        Item<CKxEdit>(1316)->SetValueSpec(QStringLiteral("MDBSTRING"), 20, -1);
    else
        for (int id : {1011, 1316})
            GetDlgItem(id)->hide();
    // The result is a pair of bits: 1 stands for the fund combo with its two buttons, 2 for the
    // free name, and 3 shows both.
    const int party = GetPartyFields(kind);
    if (!(party & 1))
        for (int id : {1015, 1322, 1323})
            GetDlgItem(id)->hide();
    if (!(party & 2))
        GetDlgItem(1007)->hide();
    Item<QComboBox>(1007)->lineEdit()->setMaxLength(100);
    Item<QComboBox>(1008)->lineEdit()->setMaxLength(100);
    SetCaptions();
    FillAccountCombo();
    FillPartyCombo();
    Item<CKxEdit>(1314)->SetValueSpec(QStringLiteral("NUMBER 0"), 16, 2);
    Item<CKxEdit>(1315)->SetValueSpec(QStringLiteral("NUMBER 0"), 16, 0);
    Item<CKxEdit>(1326)->SetValueSpec(QStringLiteral("MDBSTRING"), 200, -1);
    // This kind keeps three bill values in PSD after its first line, hence i + 1: "x\nA\n2\n0012"
    // gives A, 2 and 0012. For other kinds the bill values are emptied, since they are still
    // handed to the save.
    if (kind == 4) {
        for (int i = 0; i < 3; ++i)
            m_bills[i] = Field(m_doc.PSD, i + 1);
    } else {
        GetDlgItem(1020)->hide();
        for (QString& t : m_bills)
            t.clear();
    }
    for (int i = 0; i < 3; ++i)
        m_extra[i] = Field(m_doc.NT, i);
    if (kind == 3) {
        // The counts have to be parsed before LoadRows, which writes them into the rows.
        ParseNoteCounts(m_doc.DSH, &m_notes->m_counts);
        m_notes->ApplySavedLook();
        m_notes->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        m_notes->SetupColumns();
        m_notes->LoadRows();
    } else {
        for (int id : {1327, 1325, 1324})
            GetDlgItem(id)->hide();
    }
    auto* payAccount = Item<QComboBox>(1023);
    payAccount->lineEdit()->setMaxLength(30);
    if (kind == 6) {
        payAccount->clear();
        // A document without a paying-in account starts with the first earlier one. It is read as
        // item 0, because OfferEarlierValues restores the empty text instead of selecting an
        // entry; with no earlier values it stays empty.
        if (m_doc.KNO.isEmpty()) {
            OfferEarlierValues(1023);
            m_doc.KNO = payAccount->itemText(0);
        }
        m_grid->m_pDatabase = m_pDatabase;
        m_grid->m_lines = m_lines;
        {
            // Setting the text must not run the handler here; it is called once by hand below,
            // with m_filling off, since it returns at once otherwise. This has to happen before
            // BuildGrid, because the grid's FillFromLines needs the account to find the position
            // of the items.
            const QSignalBlocker quiet(payAccount);
            payAccount->setEditText(m_doc.KNO);
        }
        m_filling = false;
        OnPayAccountEdit();
        m_filling = true;
        m_grid->BuildGrid();
        // The empty total means that only the account controls are locked or released; the amount
        // stays as it is.
        OnItemsChanged(m_grid->HasCodes(), QString());
    } else {
        for (int id : {1022, 1023, 1328, 1024, 1016})
            GetDlgItem(id)->hide();
    }
    if (kind != 2)
        GetDlgItem(1321)->hide();
    // Set after the grid is built, so the stored amount replaces whatever the grid's signal may
    // have put there. An amount of zero shows as a blank field.
    m_amountText = m_doc.My == 0 ? QString() : QString::number(m_doc.My, 'f', 2);
    m_filling = false;
    UpdateData(false);
    OnNoteCountCheck();
    // Taken after OnNoteCountCheck has read the controls back into m_doc, so it holds the values
    // as the controls return them. Copied earlier, it could differ from an untouched form.
    m_stored = m_doc;
    adjustSize();
    return true;
}

// The account and party labels depend on the way as well as the kind, so this has to run again
// after each change of the way.
void CXmZpDlg::SetCaptions()
{
    Item<QLabel>(1002)->setText(GetAccountLabel(m_doc.LB, m_doc.Fs) + QStringLiteral("："));
    Item<QLabel>(1001)->setText(GetPartyLabel(m_doc.LB, m_doc.Fs) + QStringLiteral("："));
    Item<QLabel>(1004)->setText(GetSummaryCaption(m_doc.LB) + QStringLiteral("："));
}

void CXmZpDlg::FillAccountCombo()
{
    const QString unit = GetCurrentUnitCode();
    const QStringList entries = ListFundAccounts(
        m_pDatabase, m_doc.LB == 4 ? QStringLiteral("01234") : OwnAccountCategories(m_doc.LB), unit);
    FillFunds(Item<QComboBox>(1003), entries, m_doc.MNO[0]);
}

void CXmZpDlg::FillPartyCombo()
{
    if (!(GetPartyFields(m_doc.LB) & 1))
        return;
    // Cash documents list funds of category 5, the others those of 0 to 4; OnChooseParty uses the
    // same test and must stay in step with it.
    const bool cash = (m_doc.LB == 1 && m_doc.Fs == 0) || m_doc.LB == 3;
    // Keeps the earlier state instead of just clearing the flag at the end, because OnInitDialog
    // calls this in the middle of its own filling. Handlers call it with the flag off.
    const bool was = m_filling;
    m_filling = true;
    FillFunds(Item<QComboBox>(1015),
              ListFundAccounts(m_pDatabase, cash ? QStringLiteral("5") : QStringLiteral("01234"), GetCurrentUnitCode()),
              m_doc.MNO[1]);
    m_filling = was;
}

void CXmZpDlg::OnWayCloseUp()
{
    // Reads the form first, since the UpdateData(false) at the end rewrites the fields from the
    // members and would lose unread typing.
    UpdateData(true);
    const int way = FindWayCode(m_doc.LB, GetComboSelText(Item<QComboBox>(1005)));
    // Choosing the same way again keeps the number; a new way replaces it with the next number of
    // that way, even for a stored document.
    if (way < 0 || way == m_doc.Fs)
        return;
    m_doc.Fs = way;
    m_doc.DH = CYsMoneyRecord::NextNumber(nullptr, m_doc.LB, way, m_doc.TT, m_pDatabase);
    // A change of way can switch between cash and bank funds. The old party is selected again only
    // if the new list has it.
    FillPartyCombo();
    SetCaptions();
    UpdateData(false);
}

void CXmZpDlg::OnPartySelChange()
{
    if (m_filling)
        return;
    auto* parties = Item<QComboBox>(1015);
    m_doc.MNO[1] = CodeOf(parties->currentText());
    // The holder's name is copied only for kinds that show both the fund and the name. If the fund
    // is not found, the typed name stays.
    if (GetPartyFields(m_doc.LB) != 3 || m_doc.MNO[1].isEmpty())
        return;
    CBk fund;
    const QString unit = GetCurrentUnitCode();
    if (fund.LoadByKeyDefault(m_pDatabase, m_doc.MNO[1], nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0) {
        m_doc.MNA1 = fund.TextValue(CBk::kHolder).trimmed();
        Item<QComboBox>(1007)->setEditText(m_doc.MNA1);
    }
}

bool CXmZpDlg::DoDataExchange(bool save)
{
    CKxVrkDlg::DoDataExchange(save);
    DDX_Text(save, 1313, m_doc.DH);
    DDX_Text(save, 1316, m_doc.PSD);
    DDX_Text(save, 1314, m_amountText);
    DDX_Text(save, 1315, m_bills[1]);
    DDX_Text(save, 1326, m_bills[2]);
    DDX_Check(save, 1327, m_countNotes);
    auto* summary = Item<QComboBox>(1008);
    auto* name = Item<QComboBox>(1007);
    auto* billKind = Item<QComboBox>(1018);
    if (save) {
        m_doc.Mry = summary->currentText();
        m_doc.MNA1 = name->currentText();
        m_bills[0] = billKind->currentText();
        for (int i = 0; i < 3; ++i)
            m_extra[i] = Item<QComboBox>(1012 + i)->currentText();
        // The amount passes through m_amountText in both directions, so code that sets m_doc.My
        // must set the text too, or the next read brings the old amount back.
        m_doc.My = TextToDouble(m_amountText);
        // The two fund combos are only read here. Filling the form does not select their entries;
        // FillFunds does that, so a change of MNO by code needs a call of FillAccountCombo or
        // FillPartyCombo.
        m_doc.MNO[0] = CodeOf(Item<QComboBox>(1003)->currentText());
        // A hidden fund combo is not read, which leaves the party code of such a document
        // unchanged.
        if (GetPartyFields(m_doc.LB) & 1)
            m_doc.MNO[1] = CodeOf(Item<QComboBox>(1015)->currentText());
    } else {
        summary->setEditText(m_doc.Mry);
        name->setEditText(m_doc.MNA1);
        billKind->setEditText(m_bills[0]);
        for (int i = 0; i < 3; ++i)
            Item<QComboBox>(1012 + i)->setEditText(m_extra[i]);
    }
    return true;
}

// Works on the members, not the controls, apart from the two fund texts and the item rows, so a
// data exchange has to come first. The changes go into a copy, and m_doc takes them over only
// after a successful save.
bool CXmZpDlg::CheckAndSave()
{
    CYsNoteEdit edit;
    edit.doc = m_doc;
    // Month and day are padded to two digits: 2024, 3 and 5 become 20240305.
    edit.doc.T = m_strYear + m_strMonth.rightJustified(2, u'0') + m_strDay.rightJustified(2, u'0');
    edit.accountText = Item<QComboBox>(1003)->currentText();
    edit.partyText = (GetPartyFields(m_doc.LB) & 1) ? Item<QComboBox>(1015)->currentText() : QString();
    edit.change = m_mode == 0;
    edit.stored = m_stored;
    edit.countNotes = m_countNotes != 0;
    edit.noteCounts = m_notes->m_counts;
    for (int i = 0; i < 3; ++i) {
        edit.bills[i] = m_bills[i];
        edit.extra[i] = m_extra[i];
    }
    if (m_doc.LB == 6)
        edit.itemRows = m_grid->ItemRows();
    CYsNoteResult result;
    if (!SaveYsNote(m_pDatabase, GetCurrentUnitCode(), edit, result)) {
        // An error in an item row selects its cell, which works because ItemRows passes on the
        // real grid rows.
        if (result.field == YsNoteField::Item) {
            m_grid->SelectCell(result.itemRow, result.itemColumn);
            return FailAt(m_grid, result.message);
        }
        if (result.field == YsNoteField::PayAccount) {
            // An empty message fails the save without a notice: here the focus moves to the
            // account, while for the remaining fields the form just stays as it is.
            if (result.message.isEmpty()) {
                GetDlgItem(1023)->setFocus();
                return false;
            }
            return FailAt(1023, result.message);
        }
        if (result.message.isEmpty())
            return false;
        static const QHash<YsNoteField, int> controls = {
            {YsNoteField::Number, 1313}, {YsNoteField::Summary, 1008}, {YsNoteField::Amount, 1314},
            {YsNoteField::Bills, 1315},  {YsNoteField::Way, 1005},     {YsNoteField::Account, 1003},
            {YsNoteField::Party, 1015},  {YsNoteField::Extra1, 1012},  {YsNoteField::Extra2, 1013},
            {YsNoteField::Extra3, 1014}, {YsNoteField::Year, 2004},    {YsNoteField::Month, 2005}};
        int id = controls.value(result.field, -1);
        // Kinds without the fund combo hide 1015, so a party error goes to the name field instead.
        if (id == 1015 && !(GetPartyFields(m_doc.LB) & 1))
            id = 1007;
        return FailAt(id, result.message);
    }
    m_result = result;
    m_doc = edit.doc;
    m_stored = edit.doc;
    m_amountText = QString::number(m_doc.My, 'f', 2);
    // Printing follows the commit: a print that fails leaves the document saved.
    CYsMoneyRecord printed = edit.doc;
    // Mode 1 prints on the bank form and 2 on plain paper; with 0 the document is only saved. A
    // failed print shows its error, but the method still returns true.
    if (m_printMode == 1 || m_printMode == 2) {
        if (m_printMode == 1 ? PrintOnBankForm(printed, m_pDatabase) : PrintOnPlainPaper(printed, m_pDatabase))
            ++m_stored.PR;
        else
            KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONERROR);
    }
    // The save may also have made a deposit slip for this cheque. It is printed only on a clear
    // yes, with No as the default button, and neither a refusal nor a failed print affects the
    // result.
    if (result.depositMade) {
        const QString told = (result.ownTransfer ? QStringLiteral("这是自己单位内部银行账户之间的转账支票，"
                                                                  "系统同时为你生成了转账进账单，单号为：")
                                                 : QStringLiteral("系统同时为你生成了这张支票的转账进账单，单号为："))
                             + result.deposit.DH + QStringLiteral("，现在需要立即套打这张转账进账单吗？");
        CYsMoneyRecord deposit = result.deposit;
        if (KxMessageBox(told, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES
            && !PrintOnBankForm(deposit, m_pDatabase))
            KxMessageBox(m_pDatabase->LastError(), MB_OK | MB_ICONERROR);
    }
    return true;
}

void CXmZpDlg::OnNoteCountCheck()
{
    UpdateData(true);
    // Counting applies to kind 3 alone. While it is on, the amount is the sum of the counts and
    // cannot be typed; when it is off, the amount is open and the list is locked.
    const bool counted = m_doc.LB == 3 && m_countNotes;
    Item<CKxEdit>(1314)->setReadOnly(counted);
    m_notes->setEnabled(counted);
}

void CXmZpDlg::OnCountsChanged()
{
    // The form has to be read before the sum is set: in the other order the old amount text would
    // overwrite the new sum.
    UpdateData(true);
    m_doc.My = SumNoteCounts(m_notes->m_counts, 0, true);
    m_amountText = QString::number(m_doc.My, 'f', 2);
    UpdateData(false);
}

void CXmZpDlg::OnPayAccountEdit()
{
    if (m_doc.LB != 6 || m_filling)
        return;
    // Resolving the input can change the edit's text, which would call this handler again. An
    // input that resolves to nothing gives the grid a fresh account, so no earlier one stays
    // behind.
    m_filling = true;
    auto* payAccount = Item<QComboBox>(1023);
    CCwPrj account(1);
    if (ResolveAccountInput(m_pDatabase, 1, payAccount->lineEdit(), GetDlgItem(1024), 0, &account) == 0)
        account = CCwPrj(1);
    m_grid->m_account = account;
    m_doc.KNO = payAccount->currentText().trimmed();
    m_filling = false;
    UpdateGridState();
}

void CXmZpDlg::OfferEarlierValues(int id)
{
    // The number beside each column is the line that OnInitDialog takes from it, such as 1 in PSD
    // for the bill kind, while -1 stands for the fields that use the whole column. Both places
    // have to change together.
    static const QHash<int, QPair<QString, int>> columns = {
        {1007, {QStringLiteral("MNA1"), -1}}, {1008, {QStringLiteral("MRY"), -1}}, {1012, {QStringLiteral("NT"), 0}},
        {1013, {QStringLiteral("NT"), 1}},    {1014, {QStringLiteral("NT"), 2}},   {1018, {QStringLiteral("PSD"), 1}},
        {1023, {QStringLiteral("KNO"), -1}}};
    auto* combo = Item<QComboBox>(id);
    if (!combo || !columns.contains(id))
        return;
    const QString unit = GetCurrentUnitCode();
    QVariantList params;
    const QString tree = CYsMoneyRecord::BuildWhere(-1, -1, &unit, QString(), nullptr, QString(), QString(), QString(),
                                                    QString(), 2, params);
    QStringList values;
    m_pDatabase->FillDistinctValues(&values, columns[id].first, QStringLiteral("YsMoney"), columns[id].second, tree,
                                    params);
    // Clearing an editable combo also wipes its text, so the typed text is kept and put back, as
    // an entry if the list has it. Signals are blocked because otherwise the paying-in account
    // would be resolved again for each of these steps.
    const QString text = combo->currentText();
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(values);
    const qsizetype at = values.indexOf(text);
    if (at >= 0)
        combo->setCurrentIndex(int(at));
    else
        combo->setEditText(text);
}

void CXmZpDlg::OnChooseParty(bool add)
{
    UpdateData(true);
    // A cash cheque and a cash deposit slip go to own cash; every other party is no cash.
    const bool cash = (m_doc.LB == 1 && m_doc.Fs == 0) || m_doc.LB == 3;
    const QString unit = GetCurrentUnitCode();
    CBk fund;
    const bool found = !m_doc.MNO[1].isEmpty()
                       && fund.LoadByKeyDefault(m_pDatabase, m_doc.MNO[1], nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0;
    QString chosen;
    if (add) {
        // The editor works on this local record through a pointer, so the new code is copied out
        // before the table is detached.
        CBk record;
        record.Category() = cash ? 5 : 1;
        CBkModifyDlg editor(m_pDatabase, this);
        editor.m_nCategory = record.Category();
        editor.AttachTable(&record, 0, 1, 0, 0);
        if (editor.DoModal() == IDOK && editor.GetRecord())
            chosen = editor.GetRecord()->CodeValue();
        editor.DetachTable();
    } else {
        // The chooser opens at the category of the present party if that fund exists, otherwise at
        // 5 for cash or 1 for the rest. The excluded categories keep the choice within those that
        // FillPartyCombo lists.
        CBkDlg dlg(m_pDatabase, 1, 2, m_doc.MNO[1], found ? fund.Category() : (cash ? 5 : 1), this);
        dlg.m_excluded = cash ? QList<int>{0, 1, 2, 3, 4} : QList<int>{5};
        if (dlg.DoModal() == IDOK && dlg.GetTable())
            chosen = dlg.GetTable()->CodeValue();
    }
    // A cancelled dialog keeps the old party. The code has to be set before the refill, which
    // selects the entry by it.
    if (!chosen.isEmpty())
        m_doc.MNO[1] = chosen.trimmed();
    FillPartyCombo();
    // For kind 4 the account list shows the same categories as the party list, so a fund added or
    // changed in the dialog must appear there as well.
    if (m_doc.LB == 4)
        FillAccountCombo();
    // The refill ran with m_filling set, so the handler did not react to the new party; calling it
    // here brings in the holder's name.
    if (!chosen.isEmpty())
        OnPartySelChange();
    GetDlgItem(1015)->setFocus();
}

void CXmZpDlg::OnChoosePayAccount()
{
    CCwPrj account(1);
    // Holds the edit handler back while the chooser writes into the field. It then runs once
    // below, and only if an account was chosen.
    m_filling = true;
    const int found = SelectAccountInput(m_pDatabase, 1, 1, false, Item<QComboBox>(1023)->lineEdit(), GetDlgItem(1024),
                                         0, &account);
    m_filling = false;
    if (found != 0)
        OnPayAccountEdit();
}

void CXmZpDlg::UpdateGridState()
{
    const CCwPrj& account = m_grid->m_account;
    // True when the account has exactly one group besides position 4. An empty position 4 is
    // counted as if it were filled: one group alone gives 1 + 1 = 2, one group plus position 4
    // gives 2 + 0 = 2, and a fresh account gives 0 + 1 = 1, which disables the grid.
    const bool oneGroup = account.GetAuxGroupCount() + (account.GetAuxGroup(4) < 0 ? 1 : 0) == 2;
    m_grid->setEnabled(oneGroup);
}

void CXmZpDlg::OnItemsChanged(bool hasCodes, const QString& total)
{
    // The typed codes belong to the group of the present account, so it can be changed only after
    // they are gone.
    GetDlgItem(1023)->setEnabled(!hasCodes);
    GetDlgItem(1328)->setEnabled(!hasCodes);
    if (total.isEmpty())
        return;
    // Sets the member and the one edit directly; UpdateData(false) would rewrite the other fields
    // too and lose text not yet read.
    m_amountText = total;
    Item<QLineEdit>(1314)->setText(total);
}

bool CXmZpDlg::OnEnterKey()
{
    // In the list of notes Enter opens the count for editing and goes no further, so it does not
    // reach the form's own handling.
    if (m_notes->hasFocus()) {
        m_notes->EditCount();
        return true;
    }
    return CKxVrkDlg::OnEnterKey();
}

void CXmZpDlg::SaveWithPrintMode(int mode)
{
    // Has to be set before OnOK, because CheckAndSave decides by it whether and how to print.
    m_printMode = mode;
    CKxVrkDlg::OnOK();
}

bool CXmZpDlg::OnCommand(int id)
{
    switch (id) {
    // IDOK is taken here and not left to the base class, so each of the three save buttons sets
    // its own print mode and none reuses that of an earlier failed attempt.
    case IDOK: SaveWithPrintMode(1); return true;
    case 1321: SaveWithPrintMode(2); return true;
    case 1317: SaveWithPrintMode(0); return true;
    case 1328: OnChoosePayAccount(); return true;
    case 1322: OnChooseParty(false); return true;
    case 1323: OnChooseParty(true); return true;
    default: return CKxVrkDlg::OnCommand(id);
    }
}
