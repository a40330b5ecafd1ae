/*
 * Keeps the notes above and below a form's body in the definition's aNotes array: a list shows
 * them, and a dialog adds or changes one. The list rows stand in array order, so a row number
 * serves directly as an index into aNotes, and the list is reloaded after a change to keep the two
 * in step. The dialog writes its result into aNotes itself, so its caller only reloads and
 * selects. Place and edit length share one number, nColPecent, as place + length * 100: place 35
 * and length 12 are stored as 1235.
 */
#include "KxPublicPage4.h"

#include "FormDefinition.h"
#include "KxCommandEvent.h"
#include "KxDoc.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxMenus.h"
#include "KxNumber.h"
#include "SpinButtonCtrl.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The stored prompt holds 20 characters.
constexpr int kNoteWidth = 20;
constexpr int kWordsWidth = 50;

// Cuts plain spaces from the end only; spaces in front and inside stay. Text made of nothing but
// spaces comes back empty, so CheckData refuses it like a missing entry.
QString TrimRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QRadioButton* NoteRadio(QWidget* parent, int id, const char* text)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    KxSetControlId(radio, id);
    return radio;
}

} // namespace

// ===== The list ===================================================================================

QStringList CFormHeadNoteList::CollectCopyRows() const
{
    // One note becomes seven strings in a fixed order: prompt, words, side, row, place with
    // length, bIsUse, bIsSystem. PasteRows picks them apart by offset, so a change of order or
    // count has to be made in both.
    QStringList rows;
    for (int r : GetSelectedRows()) {
        const CFormHeadNote& n = m_pDef->aNotes.at(r);
        rows << n.sNote << n.sWords << QString::number(n.bIsTail) << QString::number(n.nRow)
             << QString::number(n.nColPecent) << QString::number(n.bIsUse) << QString::number(n.bIsSystem);
    }
    return rows;
}

void CFormHeadNoteList::PasteRows(const QStringList& rows, bool, bool, CKxDatabase*)
{
    // Anything but whole groups of seven strings is refused before the definition is touched: 14
    // strings give two notes, 13 give none.
    if (rows.isEmpty() || rows.size() % 7 != 0)
        return;
    const int first = int(m_pDef->aNotes.size());
    // The constructor takes the five numbers first and the two texts last, unlike the copied
    // order, hence offsets 2 to 6 before 0 and 1.
    for (int i = 0; i + 6 < rows.size(); i += 7)
        m_pDef->aNotes.append(CFormHeadNote(TextToInt(rows[i + 2]), TextToInt(rows[i + 3]), TextToInt(rows[i + 4]),
                                            TextToInt(rows[i + 5]), TextToInt(rows[i + 6]), rows[i], rows[i + 1]));
    LoadRows();
    clearSelection();
    // Pasted notes go to the end of aNotes, so after the reload they are the rows from the old
    // count on: with 5 notes before and 2 pasted, rows 5 and 6.
    for (int r = first; r < GetRowCount(); ++r)
        SelectRow(r, false);
}

void CFormHeadNoteList::AddContextMenuItems(QMenu* menu)
{
    KxRemoveMenuItem(menu, ID_KX_OPEN);
    KxRemoveMenuItem(menu, ID_EDIT_CUT);
    InsertDefaultsMenuItem(menu);
}

bool CFormHeadNoteList::IsCommandAllowed(int id) const
{
    // Opening, changing and deleting work on one note, so they need exactly one selected row. For
    // deletion the size test must come first, because first() may not be called on an empty list.
    const QList<int> rows = GetSelectedRows();
    switch (id) {
    case ID_KX_OPEN:
    case ID_KX_MODIFY: return rows.size() == 1;
    case ID_KX_DELETE: return rows.size() == 1 && m_pDef->aNotes.at(rows.first()).bIsSystem == 0;
    case ID_EDIT_CUT: return false;
    default: return true;
    }
}

int CFormHeadNoteList::GetColumnFormat(int column) const
{
    // Columns 3 to 5 hold the numbers (row, place, edit length) and are aligned right.
    return column >= 3 && column <= 5 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

void CFormHeadNoteList::LoadRows()
{
    DeleteAllRows();
    // nRow counts from 0 and is shown from 1. nColPecent is split again here: 1235 shows as place
    // 1235 % 100 = 35 and length 1235 / 100 = 12.
    for (const CFormHeadNote& n : m_pDef->aNotes) {
        AddRow({n.sNote, n.sWords, n.bIsTail ? QStringLiteral("表尾") : QStringLiteral("表头"),
                QString::number(n.nRow + 1), QString::number(n.nColPecent % 100) + QStringLiteral("％"),
                QString::number(n.nColPecent / 100), n.bIsUse ? QStringLiteral("套打") : QStringLiteral("不套打")},
               0);
    }
}

void CFormHeadNoteList::OnAdd()
{
    CHeadNoteFieldDlg dlg(true, this);
    dlg.m_pDoc = m_pDoc;
    dlg.m_pDef = m_pDef;
    if (dlg.DoModal() != IDOK)
        return;
    // CheckData has already appended the new note, so after the reload it is the last row.
    LoadRows();
    SelectRow(GetRowCount() - 1);
}

void CFormHeadNoteList::OnModify()
{
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    CHeadNoteFieldDlg dlg(false, this);
    dlg.m_pDoc = m_pDoc;
    dlg.m_pDef = m_pDef;
    // Must be set before DoModal, since the dialog fills its fields from the note at this index
    // when it starts.
    dlg.m_nIndex = row;
    if (dlg.DoModal() != IDOK)
        return;
    LoadRows();
    SelectRow(row);
}

void CFormHeadNoteList::OnDelete()
{
    const int row = GetSelectedIndex();
    // The system flag is tested here as well as in IsCommandAllowed, so the rule holds whichever
    // way the call arrives.
    if (row < 0 || m_pDef->aNotes.at(row).bIsSystem != 0)
        return;
    m_pDef->aNotes.removeAt(row);
    LoadRows();
}

void CFormHeadNoteList::OnDefaultNotes()
{
    // Without a document the notes stay as they are and the list is merely refilled.
    if (m_pDoc)
        m_pDoc->MakeDefaultHeadNotes(*m_pDef);
    LoadRows();
}

bool CFormHeadNoteList::OnCommand(int id)
{
    if (id == ID_KX_FORMAT_DEFAULTS) {
        OnDefaultNotes();
        return true;
    }
    return CKxListCtrl::OnCommand(id);
}

// ===== The page ===================================================================================

CKxPublicPage4::CKxPublicPage4(QWidget* parent) : CKxPublicPage(757, parent)
{
    setWindowTitle(QStringLiteral("表头表尾属性"));
    m_pList = new CFormHeadNoteList(this);
    KxSetControlId(m_pList, 1009);
    // Several rows can be selected for copying; IsCommandAllowed holds back the commands that work
    // on one note.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

bool CKxPublicPage4::OnInitDialog()
{
    CKxPublicPage::OnInitDialog();
    // The pointers are passed on here and not in the constructor, because the page receives them
    // only after it has been built. LoadRows reads through m_pDef, so they must be in place before
    // it runs.
    m_pList->m_pDoc = m_pDoc;
    m_pList->m_pDef = m_pDef;
    m_pList->ApplySavedLook();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->SetColumns({QStringLiteral("字域提示"), QStringLiteral("显示内容"), QStringLiteral("头或尾"),
                         QStringLiteral("行次"), QStringLiteral("栏位置"), QStringLiteral("编辑框长度"),
                         QStringLiteral("套打吗")},
                        {100, 75, 50, 40, 50, 75, 50});
    m_pList->LoadRows();
    return true;
}

// ===== The note dialog ============================================================================

CHeadNoteFieldDlg::CHeadNoteFieldDlg(bool add, QWidget* parent)
    : CKxAppDlg(758, nullptr, parent, 128), m_bAdd(add)
{
    setWindowTitle(QStringLiteral("修改表头表尾字域属性"));
    m_pNoteEdit = new CKxEdit(this);
    KxSetControlId(m_pNoteEdit, 1047);
    m_pNoteEdit->SetValueSpec(QStringLiteral("STRING NOT |[]'"), -1, -1);
    m_pNoteEdit->setMaxLength(kNoteWidth);
    m_pWordsCombo = new QComboBox(this);
    m_pWordsCombo->setEditable(true);
    // Typed words stay free text: NoInsert keeps them from being added to the drop-down, and
    // without a completer Qt does not extend them to a listed entry.
    m_pWordsCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pWordsCombo->setCompleter(nullptr);
    m_pWordsCombo->lineEdit()->setMaxLength(kWordsWidth);
    KxSetControlId(m_pWordsCombo, 1048);
    // A picked print variable puts its name in the words; its caption only explains it.
    connect(m_pWordsCombo, &QComboBox::activated, this, [this](int index) {
        m_pWordsCombo->setEditText(m_pWordsCombo->itemData(index).toString());
    });

    auto* head = NoteRadio(this, 1037, "表头");
    auto* tail = NoteRadio(this, 1038, "表尾");
    // Qt makes radio buttons with the same parent exclude one another, so the two pairs need
    // groups of their own. Otherwise choosing a side would clear the choice between 套打 and 不套打.
    auto* sides = new QButtonGroup(this);
    sides->addButton(head);
    sides->addButton(tail);
    auto* use = NoteRadio(this, 1043, "套打");
    auto* noUse = NoteRadio(this, 1044, "不套打");
    auto* uses = new QButtonGroup(this);
    uses->addButton(use);
    uses->addButton(noUse);
    head->setChecked(true);
    use->setChecked(true);

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("字域提示："), this), r, 0);
    grid->addWidget(m_pNoteEdit, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("显示内容："), this), r, 0);
    grid->addWidget(m_pWordsCombo, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("显  示  行  次"), this), r, 0);
    grid->addWidget(MakeSpinRow(this, 1039, 1040, &m_pRowSpin), r, 1);
    grid->addWidget(new QLabel(QStringLiteral("行"), this), r, 2);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(head);
    sideRow->addWidget(tail);
    grid->addLayout(sideRow, r++, 3);
    grid->addWidget(new QLabel(QStringLiteral("栏位置在表宽的"), this), r, 0);
    grid->addWidget(MakeSpinRow(this, 1041, 1042, &m_pPlaceSpin), r, 1);
    grid->addWidget(new QLabel(QStringLiteral("%处"), this), r, 2);
    auto* useRow = new QHBoxLayout;
    useRow->addWidget(use);
    useRow->addWidget(noUse);
    grid->addLayout(useRow, r++, 3);
    grid->addWidget(new QLabel(QStringLiteral("编辑框的长度为"), this), r, 0);
    grid->addWidget(MakeSpinRow(this, 1045, 1046, &m_pLengthSpin), r, 1);
    grid->addWidget(new QLabel(QStringLiteral("个字符"), this), r++, 2);

    auto* ok = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

bool CHeadNoteFieldDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    if (m_bAdd)
        setWindowTitle(QStringLiteral("新增表头表尾字域"));
    m_pWordsCombo->clear();
    if (m_pDoc) {
        for (const CPrintVariable& v : m_pDoc->m_printVariables)
            m_pWordsCombo->addItem(v.sName + QLatin1Char(' ') + v.sCaption, v.sName);
    }
    // Rows are entered as 1 to 15 and stored as 0 to 14. The place stops at 99 because it must fit
    // the lower two digits of nColPecent; 100 would be read back as length 1, place 0.
    m_pRowSpin->SetRange(1, 15);
    m_pPlaceSpin->SetRange(0, 99);
    if (m_bAdd) {
        m_pLengthSpin->SetRange(0, 10);
        m_pRowSpin->SetPos(1);
        m_pPlaceSpin->SetPos(0);
        m_pLengthSpin->SetPos(0);
        // A new note gets edit length 0 and its length controls stay locked, so its nColPecent
        // holds just the place.
        GetDlgItem(1045)->setEnabled(false);
        GetDlgItem(1046)->setEnabled(false);
        m_pWordsCombo->setEditText(QString());
        return true;
    }
    const CFormHeadNote& note = m_pDef->aNotes.at(m_nIndex);
    if (note.bIsSystem) {
        // The length limit of a system note comes from the document's default note with the same
        // prompt. The defaults are built in a copy, so the notes being edited are not touched.
        CFormDefinition defaults = *m_pDef;
        defaults.aNotes.clear();
        if (m_pDoc)
            m_pDoc->MakeDefaultHeadNotes(defaults);
        // With no defaults the limit is 50; with defaults but no equal prompt the first one
        // counts. A match stored as 2040 gives 2040 / 100 = 20.
        int longest = 50;
        if (!defaults.aNotes.isEmpty()) {
            const CFormHeadNote* match = &defaults.aNotes.first();
            for (const CFormHeadNote& d : defaults.aNotes) {
                if (d.sNote == note.sNote) {
                    match = &d;
                    break;
                }
            }
            longest = match->nColPecent / 100;
        }
        m_pNoteEdit->setEnabled(false);
        m_pWordsCombo->setEnabled(false);
        m_pLengthSpin->SetRange(1, longest);
    } else {
        // An ordinary note keeps the length it was stored with: the controls are locked, and the
        // range 0 to 50 serves only the test in CheckData.
        GetDlgItem(1045)->setEnabled(false);
        GetDlgItem(1046)->setEnabled(false);
        m_pLengthSpin->SetRange(0, 50);
    }
    m_pNoteEdit->setText(note.sNote);
    m_pWordsCombo->setEditText(note.sWords);
    qobject_cast<QRadioButton*>(GetDlgItem(note.bIsTail ? 1038 : 1037))->setChecked(true);
    qobject_cast<QRadioButton*>(GetDlgItem(note.bIsUse ? 1043 : 1044))->setChecked(true);
    m_pRowSpin->GetBuddy()->setText(QString::number(note.nRow + 1));
    m_pPlaceSpin->GetBuddy()->setText(QString::number(note.nColPecent % 100));
    m_pLengthSpin->GetBuddy()->setText(QString::number(note.nColPecent / 100));
    return true;
}

bool CHeadNoteFieldDlg::CheckData()
{
    const QString note = TrimRight(m_pNoteEdit->text());
    const QString words = TrimRight(m_pWordsCombo->currentText());
    // The typed texts are tested against the ranges before GetPos is used below, so a place over
    // 99 is turned away before it could spill into the length digits.
    if (!m_pRowSpin->InRange(TextToInt(m_pRowSpin->GetBuddy()->text())))
        return FailAt(1039, QStringLiteral("显示行次超界！"), MB_OK);
    if (!m_pPlaceSpin->InRange(TextToInt(m_pPlaceSpin->GetBuddy()->text())))
        return FailAt(1041, QStringLiteral("栏位置超界！"), MB_OK);
    if (!m_pLengthSpin->InRange(TextToInt(m_pLengthSpin->GetBuddy()->text())))
        return FailAt(1045, QStringLiteral("编辑框长度不合适！"), MB_OK);
    if (note.isEmpty())
        return FailAt(1047, QStringLiteral("字域提示不能为空，重输！"), MB_OK);
    if (words.isEmpty())
        return FailAt(1048, QStringLiteral("显示内容不能为空，重输！"), MB_OK);
    const int row = m_pRowSpin->GetPos() - 1;
    const int place = m_pPlaceSpin->GetPos();
    const int length = m_pLengthSpin->GetPos();
    const int tail = qobject_cast<QRadioButton*>(GetDlgItem(1038))->isChecked() ? 1 : 0;
    const int use = qobject_cast<QRadioButton*>(GetDlgItem(1043))->isChecked() ? 1 : 0;
    if (m_bAdd) {
        // A new note may not share side, row and place with another. The length takes no part:
        // 1235 and 2035 both give place 35 and clash.
        for (const CFormHeadNote& n : m_pDef->aNotes) {
            if (n.bIsTail == tail && n.nRow == row && n.nColPecent % 100 == place)
                return FailAt(1041, QStringLiteral("该字域的位置已存在!"), MB_OK);
        }
    }
    for (int i = 0; i < m_pDef->aNotes.size(); ++i) {
        // Prompts must be unique among the notes. A note being changed skips itself, or it could
        // not be stored with its prompt left as it was.
        if ((m_bAdd || i != m_nIndex) && m_pDef->aNotes[i].sNote == note)
            return FailAt(1047, QStringLiteral("该字域提示已存在!"), MB_OK);
    }
    m_strNote = note;
    m_strWords = words;
    if (m_bAdd) {
        // The system flag is 0, so a note added by hand can be deleted again; the branch below
        // passes the existing flag on, so editing never changes it.
        m_pDef->aNotes.append(CFormHeadNote(tail, row, place + length * 100, use, 0, note, words));
    } else {
        CFormHeadNote& n = m_pDef->aNotes[m_nIndex];
        n.Set(tail, row, place + length * 100, use, n.bIsSystem, note, words);
    }
    return true;
}
