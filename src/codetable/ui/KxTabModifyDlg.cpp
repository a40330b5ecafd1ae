/*
 * Edits one record of a coded table, adding it (mode 1) or changing it. SetRecord or AttachTable
 * supplies the record; InitForRecord then loads it and its parent and fits the controls, and
 * CheckAndSave checks the input, writes it and logs it. The methods share m_pRecord as the working
 * copy, m_pBefore as its state before editing and m_pParent. With CODE_LEVELS the working code
 * holds only the part below the parent while the dialog is open: InitForRecord cuts the parent's
 * code off and CheckAndSave puts it back.
 */
#include "KxTabModifyDlg.h"

#include "KxDatabase.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxTab.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The function-local static is created on first use and shared by every dialog, so a source set
// once serves them all.
std::function<int()>& BookMonthSource()
{
    static std::function<int()> source;
    return source;
}

// Drops blanks, tabs and line ends anywhere in the text, not just at its ends: "10 02" becomes
// "1002".
QString TrimControlChars(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c != u' ' && c != u'\n' && c != u'\t' && c != u'\r')
            out += c;
    }
    return out;
}

// Accepts ASCII digits only. Empty text also passes, so callers that need a value test for
// emptiness first.
bool AllDigits(const QString& text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

void CKxTabModifyDlg::SetBookMonthSource(std::function<int()> source)
{
    BookMonthSource() = std::move(source);
}

// Without a source the month is 0, which InitForRecord takes as permission to change the opening
// balance.
int CKxTabModifyDlg::BookMonth()
{
    return BookMonthSource() ? BookMonthSource()() : 0;
}

CKxTabModifyDlg::CKxTabModifyDlg(int templateId, CKxDatabase* db, QWidget* parent)
    : CKxAppDlg(templateId, db, parent, 128)
{
    if (templateId == 0)
        BuildStandardTemplate();
}

// After AttachTable all four records belong to the dialog and DetachTable frees them. After
// SetRecord only the three helpers do; the working record stays with the caller.
CKxTabModifyDlg::~CKxTabModifyDlg()
{
    if (m_bOwnsRecords) {
        DetachTable();
    } else if (m_bOwnsHelpers) {
        delete m_pBefore;
        delete m_pParent;
        delete m_pKey;
    }
}

// The control ids set here are how the rest of the class finds the controls. The read-only parent
// code and the code edit share one cell without spacing, so that prefix and typed part read as a
// single code.
void CKxTabModifyDlg::BuildStandardTemplate()
{
    auto* grid = new QGridLayout(this);
    auto* codeLabel = new QLabel(QString::fromUtf8("&D.代码："), this);
    auto* parentEdit = new CKxEdit(this);
    KxSetControlId(parentEdit, 1404);
    parentEdit->setReadOnly(true);
    parentEdit->setFocusPolicy(Qt::NoFocus);
    auto* codeEdit = new CKxEdit(this);
    KxSetControlId(codeEdit, 1406);
    codeLabel->setBuddy(codeEdit);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(0);
    codeRow->addWidget(parentEdit, 1);
    codeRow->addWidget(codeEdit, 2);
    grid->addWidget(codeLabel, 0, 0);
    grid->addLayout(codeRow, 0, 1);
    auto* nameLabel = new QLabel(QString::fromUtf8("&M.名称："), this);
    auto* nameEdit = new CKxEdit(this);
    KxSetControlId(nameEdit, 1407);
    nameLabel->setBuddy(nameEdit);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(nameEdit, 1, 1);
    auto* mnemonicLabel = new QLabel(QString::fromUtf8("&Z.助记码："), this);
    KxSetControlId(mnemonicLabel, 1420);
    auto* mnemonicEdit = new CKxEdit(this);
    KxSetControlId(mnemonicEdit, 1419);
    mnemonicLabel->setBuddy(mnemonicEdit);
    grid->addWidget(mnemonicLabel, 2, 0);
    grid->addWidget(mnemonicEdit, 2, 1);
    auto* operatorLabel = new QLabel(QString::fromUtf8("&C.授权："), this);
    auto* operators = new QTreeWidget(this);
    KxSetControlId(operators, 1417);
    operators->setRootIsDecorated(false);
    operators->setMinimumHeight(90);
    operatorLabel->setBuddy(operators);
    grid->addWidget(operatorLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(operators, 3, 1);
    auto* ok = new QPushButton(QString::fromUtf8("&S.确定"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QString::fromUtf8("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 240);
}

// Needs a QGridLayout on the dialog. `row` is advanced for the next call: passing 4 fills grid row
// 4 and leaves 5.
CKxEdit* CKxTabModifyDlg::AddEditRow(int& row, int id, const QString& label)
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* caption = new QLabel(label, this);
    auto* edit = new CKxEdit(this);
    KxSetControlId(edit, id);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row++, 1);
    return edit;
}

// The standard template puts the buttons in grid row 4, where added rows would overlap them. The
// code row is a nested layout too, so the right one is recognised by its OK button. Leaving the
// loop at once matters because removing the item shifts the indexes.
void CKxTabModifyDlg::PutButtonsLast(int row)
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    for (int i = 0; i < grid->count(); ++i) {
        if (QLayout* l = grid->itemAt(i)->layout()) {
            if (l->indexOf(GetDlgItem(IDOK)) >= 0) {
                grid->removeItem(l);
                grid->addLayout(l, row, 0, 1, 2);
                break;
            }
        }
    }
}

CKxEdit* CKxTabModifyDlg::CodeEdit() const
{
    return Item<CKxEdit>(1406);
}
CKxEdit* CKxTabModifyDlg::NameEdit() const
{
    return Item<CKxEdit>(1407);
}
CKxEdit* CKxTabModifyDlg::MnemonicEdit() const
{
    return Item<CKxEdit>(1419);
}
QTreeWidget* CKxTabModifyDlg::OperatorList() const
{
    return Item<QTreeWidget>(1417);
}

// Edits the caller's record in place, so it must outlive its use here. Only the mnemonic column is
// looked up; the other column ids, the code flags and the variant keep the values they had.
void CKxTabModifyDlg::SetRecord(int mode, CKxTab* record)
{
    m_nMode = mode;
    m_pRecord = record;
    if (m_bOwnsHelpers) {
        delete m_pBefore;
        delete m_pParent;
        delete m_pKey;
    }
    m_pBefore = record->Clone();
    m_pParent = record->CreateObject();
    m_pKey = record->CreateObject();
    m_pKey->CopyKeyValues(*record);
    m_bOwnsHelpers = true;
    m_nMnemonicId = record->FindColumn(QStringLiteral("ZJM"));
}

// Works on clones, so editing leaves the caller's record alone. `record` must not be the dialog's
// own working record, because DetachTable frees that before the cloning. One ownership flag covers
// all four objects, hence m_bOwnsHelpers is cleared.
void CKxTabModifyDlg::AttachTable(CKxTab* record, int variant, int mode, int openingBalance, int extra)
{
    DetachTable();
    m_nMode = mode;
    m_pRecord = record->Clone();
    m_pBefore = record->Clone();
    m_pParent = record->CreateObject();
    m_pKey = record->CreateObject();
    m_pKey->CopyKeyValues(*record);
    m_bOwnsRecords = true;
    m_bOwnsHelpers = false;
    m_nCodeId = record->FindColumn(record->GetCodeColumn());
    m_nParentId = record->FindColumn(record->GetParentColumn());
    m_nNameId = record->FindColumn(record->GetNameColumn());
    m_nUnitId = record->FindColumn(QStringLiteral("HDO"));
    m_nMnemonicId = record->FindColumn(QStringLiteral("ZJM"));
    m_nCodeFlags = record->GetCodeFlags();
    m_nVariant = variant;
    m_nOpeningBalance = openingBalance;
    m_nExtra = extra;
}

// Does nothing for a record passed to SetRecord. Clearing the pointers lets DoDataExchange and
// SuggestMnemonic see that no record is left.
void CKxTabModifyDlg::DetachTable()
{
    if (!m_bOwnsRecords)
        return;
    delete m_pRecord;
    delete m_pBefore;
    delete m_pParent;
    delete m_pKey;
    m_pBefore = m_pRecord = m_pParent = m_pKey = nullptr;
    m_bOwnsRecords = false;
}

// A negative column id means the table lacks that column, and its field is skipped.
bool CKxTabModifyDlg::DoDataExchange(bool save)
{
    CKxAppDlg::DoDataExchange(save);
    if (!m_pRecord)
        return true;
    if (m_nParentId >= 0)
        DDX_Text(save, 1404, m_pRecord->TextValue(m_nParentId));
    if (m_nCodeId >= 0)
        DDX_Text(save, 1406, m_pRecord->TextValue(m_nCodeId));
    if (m_nNameId >= 0)
        DDX_Text(save, 1407, m_pRecord->TextValue(m_nNameId));
    if (m_nMnemonicId >= 0)
        DDX_Text(save, 1419, m_pRecord->TextValue(m_nMnemonicId));
    return true;
}

bool CKxTabModifyDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    if (QWidget* mnemonic = GetDlgItem(1419))
        mnemonic->installEventFilter(this);
    PrepareOrClose();
    return true;
}

// The close is queued because a direct done() would come before the dialog is shown, and the
// showing would bring it up regardless.
void CKxTabModifyDlg::PrepareOrClose()
{
    m_bPrepared = true;
    // Closes once the dialog is up; the message has been shown.
    if (!InitForRecord())
        QTimer::singleShot(0, this, [this] { done(IDCANCEL); });
}

// A dialog that is hidden and shown again loads its record anew, since the record or its parent
// may have changed meanwhile. m_bPrepared leaves the first preparation to OnInitDialog.
void CKxTabModifyDlg::setVisible(bool visible)
{
    if (visible && !isVisible() && m_bPrepared)
        PrepareOrClose();
    CKxAppDlg::setVisible(visible);
}

bool CKxTabModifyDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && watched == GetDlgItem(1419))
        SuggestMnemonic();
    return CKxAppDlg::eventFilter(watched, e);
}

// Takes the typed fields into the record first; otherwise the mnemonic would be made from old
// values and the refresh would overwrite what the user typed. A mnemonic already present is kept.
void CKxTabModifyDlg::SuggestMnemonic()
{
    if (m_nMnemonicId < 0 || !m_pRecord)
        return;
    UpdateData(true);
    if (m_pRecord->TextValue(m_nMnemonicId).isEmpty()) {
        m_pRecord->TextValue(m_nMnemonicId) = m_pRecord->MakeMnemonic();
        UpdateData(false);
    }
}

// Answers false after showing a message when the record cannot be edited; PrepareOrClose then
// closes the dialog.
bool CKxTabModifyDlg::InitForRecord()
{
    CKxTab& rec = *m_pRecord;
    const bool hasParent = m_nParentId >= 0;
    const bool levels = (m_nCodeFlags & CKxTab::CODE_LEVELS) != 0;
    if (CKxEdit* name = NameEdit())
        name->SetValueSpec(QStringLiteral("MDBSTRING"), rec.GetColumnDefField(m_nNameId, 3).toInt(), -1);
    if (CKxEdit* code = CodeEdit()) {
        // The edit takes only the part below the parent, at most 20 characters. A column of 12
        // with parent "1001" leaves 8; a column of 30 leaves 26, cut to 20. A top record of a
        // table with a class level gets a single character.
        int width = rec.GetColumnDefField(m_nCodeId, 3).toInt();
        if (hasParent && levels)
            width = qMin(width - int(rec.ParentValue().size()), 20);
        if (rec.HasClassLevel(m_nVariant) && rec.ParentValue().isEmpty())
            width = 1;
        code->SetValueSpec((m_nCodeFlags & CKxTab::CODE_DIGITS) ? QStringLiteral("STRING DIGIT")
                                                                : QStringLiteral("MDBSTRING"),
                           width, -1);
    }
    if (CKxEdit* mnemonic = MnemonicEdit())
        mnemonic->SetValueSpec(QStringLiteral("MDBSTRING"), 25, -1);
    setWindowTitle((m_nMode == 1 ? QString::fromUtf8("新增") : QString::fromUtf8("修改")) + QString::fromUtf8("：") +
                   rec.GetCaption(m_nVariant));

    const QString unit = GetCurrentUnitCode();
    // The parent record.
    m_pParent->ClearValues();
    if (hasParent && !rec.ParentValue().isEmpty()) {
        // The copy carries over the record's other values; replacing the code then makes the
        // lookup ask for the parent.
        m_pParent->CopyValuesFrom(rec);
        m_pParent->CodeValue() = rec.ParentValue();
        if (m_pParent->SelectWhere(m_pDatabase, m_nVariant, nullptr, false, 0, &unit, 0) <= 0) {
            // Adding is impossible without the parent. Modifying goes on, using the record's own
            // code for the second load.
            if (m_nMode == 1) {
                KxMessageBox(rec.ExpandTemplateText(m_nVariant, QString::fromUtf8("当前##father@“%1”不存在！")
                                                                    .arg(rec.ParentValue())),
                             MB_OK | MB_ICONHAND);
                return false;
            }
            m_pParent->CopyValuesFrom(rec);
            m_pParent->LoadCodeInUnit(m_pDatabase, m_nVariant, rec.CodeValue(), &unit, nullptr, false, nullptr,
                                      false, false, nullptr);
        }
    }
    if (m_nUnitId >= 0)
        rec.UnitValue() = CheckCurrentUnitIsLeaf(nullptr) ? unit : QString();
    if (m_nMode == 1) {
        if (hasParent)
            rec.ParentValue() = m_pParent->CodeValue();
        if (m_nCodeFlags & CKxTab::CODE_DIGITS)
            rec.SuggestNextCode(m_pDatabase, m_nVariant, &unit);
        // A new record starts without a mnemonic, so that SuggestMnemonic offers one when the
        // field gets the focus.
        if (m_nMnemonicId >= 0)
            rec.TextValue(m_nMnemonicId).clear();
    } else {
        // Kept for the message, as the load may change the record's values.
        const QString code = rec.CodeValue();
        if (rec.SelectWhere(m_pDatabase, m_nVariant, nullptr, false, 0, &unit, 0) <= 0) {
            KxMessageBox(rec.ExpandTemplateText(m_nVariant, QString::fromUtf8("待修改##rds@“%1”不存在！").arg(code)),
                         MB_OK | MB_ICONHAND);
            return false;
        }
        if (hasParent)
            rec.ParentValue() = m_pParent->CodeValue();
        if (rec.GetOperatorColumn(m_nVariant) >= 0)
            rec.LoadCurrentOperators(m_pDatabase, m_nVariant);
    }
    rec.CopyKeyValues(*m_pKey);
    // Taken before the code is shortened, because the count below and ModifyItem need the full
    // code. With parent "1001" and code "100102", m_pBefore keeps "100102" and the edit shows
    // "02".
    m_pBefore->CopyValuesFrom(rec);
    if (hasParent && levels)
        rec.CodeValue() = rec.CodeValue().mid(rec.ParentValue().size());
    if (QWidget* parentEdit = GetDlgItem(1404)) {
        if (!hasParent || rec.ParentValue().isEmpty() || !levels)
            ShowControl(parentEdit, SW_HIDE, 0);
        else
            ShowControl(parentEdit, SW_SHOW, 0);
    }
    m_nSubCount = 0;
    if (m_nMode == 0 && hasParent)
        m_nSubCount = rec.CountByKey(m_pDatabase, m_nVariant, m_pBefore->CodeValue(), CKxTab::MATCH_DESCENDANTS,
                                     &unit, 0);
    const int month = BookMonth();
    // The opening balance may change only if the caller allows it, the record has no descendants,
    // the current unit is a leaf and the book month is not above 0.
    m_bBalanceChange = m_nOpeningBalance && m_nSubCount == 0 && CheckCurrentUnitIsLeaf(nullptr) && month <= 0;
    if (m_nSubCount != 0 || m_nMnemonicId < 0) {
        ShowItem(1419, SW_HIDE, 0);
        ShowItem(1420, SW_HIDE, 0);
    }
    if (QTreeWidget* list = OperatorList()) {
        if (rec.GetOperatorColumn(m_nVariant) >= 0) {
            list->clear();
            list->setHeaderLabels({QString::fromUtf8("操作员")});
            const QString stored = m_nMode == 0 ? rec.TextValue(rec.GetOperatorColumn(m_nVariant)) : QString();
            for (const CKxTab& op : KxTabState().Operators()) {
                auto* item = new QTreeWidgetItem(list, {op.CodeValue() + QStringLiteral(" ") + op.NameValue()});
                // Splitting compares whole codes, so operator "1" is not found in "10;12". A new
                // record starts with everyone checked.
                const bool checked = m_nMode == 1 || stored.split(QLatin1Char(';')).contains(op.CodeValue());
                item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            }
        } else {
            ShowControl(list, SW_HIDE, 0);
        }
    }
    UpdateData(false);
    return true;
}

// Reads the fields from the record, so a data exchange must precede each attempt: a refused one
// can leave the code already joined to its parent. Only the operator list is read from its control
// here.
bool CKxTabModifyDlg::CheckAndSave()
{
    CKxTab& rec = *m_pRecord;
    const int v = m_nVariant;
    const auto expand = [&](const QString& text) { return rec.ExpandTemplateText(v, text); };
    const bool hasParent = m_nParentId >= 0;
    const bool levels = (m_nCodeFlags & CKxTab::CODE_LEVELS) != 0;
    rec.CodeValue() = TrimControlChars(rec.CodeValue());
    const QString typed = rec.CodeValue();
    if (typed.isEmpty())
        return FailAt(1406, expand(QString::fromUtf8("##code@不能为空！")));
    if ((m_nCodeFlags & CKxTab::CODE_DIGITS) && !AllDigits(typed))
        return FailAt(1406, expand(QString::fromUtf8("##code@应该为数字！")));
    const bool classTop = rec.HasClassLevel(v) && rec.ParentValue().isEmpty();
    // Looks at the typed part alone: "00" under "1001" is refused although "100100" is above zero.
    // Tables with CODE_FROM_ZERO and top class records are exempt.
    if (!(m_nCodeFlags & CKxTab::CODE_FROM_ZERO) && !classTop && TextToLong(typed) <= 0)
        return FailAt(1406, expand(QString::fromUtf8("##code@值应该大于零！")));
    if (rec.NameValue().isEmpty())
        return FailAt(1407, expand(QString::fromUtf8("##name@不能为空！")));
    if (m_nMnemonicId >= 0 && rec.HasMnemonic()) {
        QString& mnemonic = rec.TextValue(m_nMnemonicId);
        // A record with descendants carries no mnemonic; its field was hidden by InitForRecord.
        if (m_nSubCount > 0)
            mnemonic.clear();
        if (!mnemonic.isEmpty() && AllDigits(mnemonic))
            return FailAt(1419, QString::fromUtf8("助记码不能全为数字！"));
    }
    if (hasParent && levels)
        rec.CodeValue() = rec.ParentValue() + typed;
    // A name already used elsewhere is allowed only when the user says so.
    {
        // The copy restores the record's values after the search, whatever FindSameName did to
        // them. When modifying, m_pBefore tells the search which record is being edited.
        const std::unique_ptr<CKxTab> copy(rec.Clone());
        CKxTabArray same;
        // The table names what it compares ("##name@" unless it says otherwise).
        QString label = QStringLiteral("##name@");
        const int found = rec.FindSameName(m_pDatabase, v, &same, m_nMode == 0, m_nMode == 0 ? m_pBefore : nullptr,
                                           &label);
        const QString message = QString::fromUtf8("已经有%1为“%2”的##rds@，例如：").arg(label, rec.NameValue());
        rec.CopyValuesFrom(*copy);
        if (found > 0 && !same.IsEmpty()) {
            const QString question =
                expand(message + QString::fromUtf8("##code@为“%1”的##rds@。还要继续吗？").arg(same[0].CodeValue()));
            if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
                if (QWidget* name = NameEdit())
                    name->setFocus();
                return false;
            }
        }
    }
    QString reason;
    // Comes after the code was joined, so the position is checked with the full code against the
    // parent.
    if (m_nMode == 1 && !rec.CheckInsertPosition(m_pDatabase, v, *m_pParent, &reason)) {
        return FailAt(1406, reason);
    }
    const int opColumn = rec.GetOperatorColumn(v);
    QTreeWidget* list = OperatorList();
    if (opColumn >= 0 && list && list->isVisible()) {
        QStringList codes;
        const int n = list->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                codes.append(CutAtBlank(list->topLevelItem(i)->text(0)));
        }
        const QString kept = rec.TextValue(opColumn);
        // Everyone checked is stored as empty text: three of three gives "", two of three gives
        // "01;02". The code is the item's text up to the blank.
        rec.TextValue(opColumn) = codes.size() == n ? QString() : codes.join(QLatin1Char(';'));
        QString message;
        if (!rec.CheckRecordOperators(v, &message)) {
            rec.TextValue(opColumn) = kept;
            return FailAt(list, message);
        }
    }
    // Exclusive use is obtained before writing, and the database is reopened afterwards even if
    // the save failed. A failed reopening is reported but does not change the result.
    const bool exclusive = rec.NeedsExclusiveUse(v);
    if (exclusive && !m_pDatabase->CheckExclusiveMdb(true))
        return false;
    // The insert and modify commands check the right to change the table themselves.
    int saved = 0;
    if (m_nMode == 1) {
        saved = rec.InsertItem(m_pDatabase, v, true);
    } else {
        saved = rec.ModifyItem(m_pDatabase, v, *m_pBefore, m_bBalanceChange != 0, true);
    }
    if (exclusive && !m_pDatabase->Reopen())
        KxMessageBox(QString::fromUtf8("重新打开数据库失败！"), MB_OK | MB_ICONHAND);
    if (saved <= 0) {
        if (QWidget* code = CodeEdit())
            code->setFocus();
        return false;
    }
    // Built after saving, so it shows the code and name as the record now holds them; a
    // modification lists the old pair first, from m_pBefore.
    const QString note = m_nMode == 1
                             ? QString::fromUtf8("新增##rds@：(%1)%2").arg(rec.CodeValue(), rec.NameValue())
                             : QString::fromUtf8("修改##rds@：(%1)%2～(%3)%4")
                                   .arg(m_pBefore->CodeValue(), m_pBefore->NameValue(), rec.CodeValue(),
                                        rec.NameValue());
    CKxLogTask(rec.GetOption(nullptr, 10), rec.GetOption(nullptr, 11), expand(note));
    return true;
}
