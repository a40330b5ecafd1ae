/*
 * Edits one formula variable through member copies of its fields. SetVariable fills the members
 * before the dialog is shown, OnInitDialog moves them into the controls, and from then on every
 * edit runs DoDataExchange to bring the controls back into the members. CheckData and GetVariable
 * can therefore work on the members alone. EditFormulaVariable runs the whole sequence in order
 * and writes to the caller's variable only when the dialog ends with IDOK.
 */
#include "FormulaVarEditDlg.h"

#include "Caculate.h"
#include "FormulaVar.h"
#include "FormulaVarList.h"
#include "KxEdit.h"
#include "KxLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// The constructor gives these ids to the controls, and DoDataExchange, CheckData and OnCommand
// refer to the controls by them, so both sides must use the same constant.
constexpr int kNameId = 1045;
constexpr int kValueId = 1046;
constexpr int kNoteId = 1047;
constexpr int kCharacterId = 1059;
constexpr int kNumberId = 1060;
constexpr int kAutomaticId = 1053;
constexpr int kAcceptId = 1062;

} // namespace

// The controls are children of the dialog, so Qt deletes them with it. Only the name edit is kept
// as a member; the other inputs are reached through their control ids.
CFormulaVarEditDlg::CFormulaVarEditDlg(const QString& caption, const QString& oldName, const CFormulaVarList* list,
                                       QWidget* parent)
    : CKxAppDlg(722, nullptr, parent, 128), m_strCaption(caption), m_bNew(oldName.isEmpty() ? 1 : 0),
      m_strOldName(oldName), m_pList(list)
{
    m_pNameEdit = new CKxEdit(this);
    KxSetControlId(m_pNameEdit, kNameId);
    // Only digits, ASCII letters and "#" can be typed.
    m_pNameEdit->SetValueSpec(QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#abcdefghijklmnopqrstuvwxyz"),
                              -1, -1);
    auto* value = new QPlainTextEdit(this);
    KxSetControlId(value, kValueId);
    // Without this the Tab key would type a tab into the expression instead of moving on to the
    // next control.
    value->setTabChangesFocus(true);
    value->setFixedHeight(64);
    auto* note = new QLineEdit(this);
    KxSetControlId(note, kNoteId);

    auto* types = new QHBoxLayout;
    for (const auto& [id, text] : {std::pair{kCharacterId, "字符"}, std::pair{kNumberId, "数值"},
                                   std::pair{kAutomaticId, "自动"}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), this);
        KxSetControlId(radio, id);
        types->addWidget(radio);
        // The init capture copies the id, so each button keeps its own after the loop. Qt emits
        // clicked for a user's click, not for setChecked.
        connect(radio, &QRadioButton::clicked, this, [this, id = id] { OnTypeClicked(id); });
    }
    types->addStretch(1);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("变量名:"), this), 0, 0);
    grid->addWidget(m_pNameEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("变量值:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(value, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("类  型:"), this), 2, 0);
    grid->addLayout(types, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("说  明:"), this), 3, 0);
    grid->addWidget(note, 3, 1);

    auto* accept = new QPushButton(QStringLiteral("&S.确认"), this);
    KxSetControlId(accept, kAcceptId);
    accept->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&X.取消"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // Every change of an edit reaches the members at once, so the check sees what is shown.
    connect(m_pNameEdit, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    connect(note, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    // QPlainTextEdit has no textEdited signal, and textChanged also fires when DoDataExchange sets
    // the text, so the flag tells a fill from the user's typing.
    connect(value, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bFilling)
            UpdateData(true);
    });
}

CFormulaVarEditDlg::~CFormulaVarEditDlg() = default;

void CFormulaVarEditDlg::SetVariable(const CFormulaVar& var)
{
    m_strName = var.m_strName;
    m_strValue = var.m_strExp;
    m_strNote = var.m_strNote;
    m_bCharacter = var.m_nType == KX_TYPE_TEXT ? 1 : 0;
    m_bNumber = var.m_nType == KX_TYPE_NUMBER ? 1 : 0;
    // Exactly one flag ends up set: a type that is neither text nor number gives 0, 0, 1.
    m_bAutomatic = m_bCharacter || m_bNumber ? 0 : 1;
}

// The reverse of SetVariable; a type shown as automatic comes back as KX_TYPE_ANY, whatever it was
// before.
void CFormulaVarEditDlg::GetVariable(CFormulaVar& var) const
{
    var.m_strName = m_strName;
    var.m_strExp = m_strValue;
    var.m_strNote = m_strNote;
    var.m_nType = m_bCharacter ? KX_TYPE_TEXT : (m_bNumber ? KX_TYPE_NUMBER : KX_TYPE_ANY);
}

bool CFormulaVarEditDlg::OnInitDialog()
{
    CKxAppDlg::OnInitDialog();
    setWindowTitle(m_strCaption);
    UpdateData(false);
    return true;
}

bool CFormulaVarEditDlg::DoDataExchange(bool save)
{
    // Filling the value box must not read the other controls back before they are filled.
    const QScopedValueRollback<bool> filling(m_bFilling, m_bFilling || !save);
    DDX_Text(save, kNoteId, m_strNote);
    DDX_Text(save, kNameId, m_strName);
    // The box is written only when its text differs, because setPlainText resets the cursor and
    // the undo history, and a click on a type also runs this fill.
    if (auto* value = Item<QPlainTextEdit>(kValueId)) {
        if (save)
            m_strValue = value->toPlainText();
        else if (value->toPlainText() != m_strValue)
            value->setPlainText(m_strValue);
    }
    DDX_Check(save, kCharacterId, m_bCharacter);
    DDX_Check(save, kNumberId, m_bNumber);
    DDX_Check(save, kAutomaticId, m_bAutomatic);
    return true;
}

// Keeps the three flags exclusive. `flag` refers to one of the members, so it has to be set after
// all three are cleared: from 1, 0, 0 a click on the number button gives 0, 1, 0. Clicking the
// type already chosen leaves everything as it is.
void CFormulaVarEditDlg::OnTypeClicked(int id)
{
    int& flag = id == kCharacterId ? m_bCharacter : (id == kNumberId ? m_bNumber : m_bAutomatic);
    if (flag)
        return;
    m_bCharacter = m_bNumber = m_bAutomatic = 0;
    flag = 1;
    UpdateData(false);
}

// Needs "#" and at least one more character: "#" alone fails on its length, "#A#1" on its second
// "#", and "#A1" passes. The kinds of characters after "#" are limited by the name edit's value
// spec, not here.
bool CFormulaVarEditDlg::CheckData()
{
    const QString& name = m_strName;
    if (name.size() < 2 || !name.startsWith(QLatin1Char('#')) || name.count(QLatin1Char('#')) != 1)
        return FailAt(kNameId,
                      QStringLiteral("变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。"),
                      MB_OK | MB_ICONERROR);
    // The list still holds the variable under its old name, so without this exit an unchanged name
    // would be reported as taken.
    if (!m_bNew && name == m_strOldName)
        return true;
    if (m_pList && m_pList->Find(name))
        return FailAt(kNameId, QStringLiteral("变量名“%1”已被使用！").arg(name), MB_OK | MB_ICONERROR);
    return true;
}

bool CFormulaVarEditDlg::OnCommand(int id)
{
    // The accept button carries its own id instead of IDOK, so its command is led to OnOK here;
    // the cancel button uses IDCANCEL and goes to the base class.
    if (id == kAcceptId) {
        OnOK();
        return true;
    }
    return CKxAppDlg::OnCommand(id);
}

bool EditFormulaVariable(QWidget* owner, const CFormulaVarList& list, const QString& caption, const QString& oldName,
                         CFormulaVar& var)
{
    // The dialog keeps only a pointer to the list, which has to stay alive until the modal loop
    // ends.
    CFormulaVarEditDlg dlg(caption, oldName, &list, owner);
    dlg.SetVariable(var);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.GetVariable(var);
    return true;
}
