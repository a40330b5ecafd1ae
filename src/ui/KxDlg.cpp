/*
 * Carries a dialog from its first show to its close. setVisible runs the one-time set-up, which
 * wires the buttons before OnInitDialog. Clicks then return as commands through event and
 * OnCommand, which sends OK and Cancel on to OnOK and OnCancel. OnOK reads the controls, checks
 * and closes, stopping at the first step that returns false. Derived dialogs supply the exchange
 * and the checks by overriding the virtuals.
 */
#include "KxDlg.h"

#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxControlTips.h"
#include "KxIcons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

CKxDlg::CKxDlg(int templateId, QWidget* parent, int iconId)
    : QDialog(parent), m_nTemplateId(templateId), m_nIconId(iconId)
{
    setObjectName(QStringLiteral("Dialog%1").arg(templateId));
}

CKxDlg::~CKxDlg() = default;

int CKxDlg::DoModal()
{
    // exec shows the dialog through setVisible, so the set-up runs inside this call. A result
    // other than IDOK comes back as IDCANCEL.
    const int result = exec();
    return result == IDOK ? IDOK : IDCANCEL;
}

void CKxDlg::setVisible(bool visible)
{
    // The flag is set before the set-up runs, so a show from within OnInitDialog cannot start it
    // again. Hiding and showing the dialog later keeps its state.
    if (visible && !m_bInitDone) {
        m_bInitDone = true;
        RunInitDialog();
    }
    QDialog::setVisible(visible);
}

void CKxDlg::RunInitDialog()
{
    // Buttons take their numbers as commands; OK and Cancel go through OnOK and OnCancel.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        ConnectCommandButton(b);
    // Buttons that OnInitDialog creates were missed by the search above and need their own call to
    // ConnectCommandButton.
    OnInitDialog();
}

void CKxDlg::ConnectCommandButton(QWidget* button)
{
    auto* b = qobject_cast<QAbstractButton*>(button);
    const int id = KxControlId(b);
    // The property marks a button as connected; a second connection would send its command twice a
    // click.
    if (!b || id < 0 || b->property("kxCommandConnected").toBool())
        return;
    b->setProperty("kxCommandConnected", true);
    connect(b, &QAbstractButton::clicked, this, [this, id] { KxSendCommand(this, id); });
}

bool CKxDlg::OnInitDialog()
{
    // The flag is back at 0 when this base version returns, so code after the base call in an
    // override no longer counts as initialising.
    m_bInitializing = 1;
    if (m_nIconId > 0)
        setWindowIcon(KxLoadIcon(m_nIconId));
    if (auto* ok = Item<QPushButton>(IDOK))
        ok->setDefault(true);
    KxApplyControlTips(this, [this](int id) { return GetControlTip(id); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { KxPostCommand(this, ID_KX_CLIPBOARD_CHANGED); });
    m_bInitializing = 0;
    return true;
}

QString CKxDlg::GetControlTip(int id) const
{
    return KxStandardControlTip(GetDlgItem(id));
}

bool CKxDlg::UpdateData(bool save)
{
    return DoDataExchange(save);
}

bool CKxDlg::DoDataExchange(bool save)
{
    Q_UNUSED(save);
    return true;
}

bool CKxDlg::CheckAndSave()
{
    return CheckData();
}

// A dialog without an OK button counts as enabled, so Enter can still run OnOK there.
bool CKxDlg::IsOkEnabled() const
{
    const QWidget* ok = GetDlgItem(IDOK);
    return !ok || ok->isEnabled();
}

void CKxDlg::OnOK()
{
    if (!IsOkEnabled())
        return;
    if (!UpdateData(true))
        return;
    if (!CheckAndSave())
        return;
    // Shows the members again in case the check changed them; the dialog closes whatever this
    // returns.
    UpdateData(false);
    // Calls done because accept is overridden to call OnOK and would recurse.
    done(IDOK);
}

void CKxDlg::OnCancel()
{
    done(IDCANCEL);
}

// The result is false in every case, so a check can end with "return FailAt(...)". With a null
// control only the message appears.
bool CKxDlg::FailAt(QWidget* control, const QString& message, unsigned type)
{
    KxMessageBox(message, type);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
    return false;
}

bool CKxDlg::FailAt(int controlId, const QString& message, unsigned type)
{
    return FailAt(GetDlgItem(controlId), message, type);
}

void CKxDlg::ShowItem(int id, int showCode, int enable)
{
    ShowControl(GetDlgItem(id), showCode, enable);
}

void CKxDlg::ShowItemRange(int firstId, int lastId, int showCode, int enable)
{
    ShowDlgItemRange(this, firstId, lastId, showCode, enable);
}

void CKxDlg::AlignRowsWith(QWidget* control, QWidget* reference, int rowCount)
{
    AlignControlRows(control, reference, rowCount);
}

bool CKxDlg::OnEnterKey()
{
    if (m_bEnterMovesFocus)
        focusNextChild();
    else
        OnOK();
    return true;
}

// An override should pass numbers it does not handle to this version, or OK and Cancel stop
// working.
bool CKxDlg::OnCommand(int id)
{
    switch (id) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    case ID_KX_CLIPBOARD_CHANGED: OnClipboardChanged(); return true;
    default: return false;
    }
}

bool CKxDlg::event(QEvent* e)
{
    return KxDispatchCommand(e, [this](int id) { return OnCommand(id); }) || QDialog::event(e);
}

void CKxDlg::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that bit is masked out. Ctrl+Enter and the
    // like go on to QDialog.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget* focus = focusWidget();
        if (auto* b = qobject_cast<QAbstractButton*>(focus)) {
            if (b->isEnabled())
                b->click();
            return;
        }
        // The key must not reach QDialog, which would click the default button when Enter should
        // only move the focus.
        OnEnterKey();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CKxDlg::DDX_Text(bool save, int id, QString& value)
{
    QWidget* w = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (save)
            value = edit->text();
        else
            edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // In a list that is not editable, a text that is not found gives index -1 and clears the
        // selection.
        if (save)
            value = combo->currentText();
        else if (combo->isEditable())
            combo->setEditText(value);
        else
            combo->setCurrentIndex(combo->findText(value));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        if (save)
            value = text->toPlainText();
        else
            text->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (save)
            value = label->text();
        else
            label->setText(value);
    }
}

// Three-state boxes use 0 for off, 1 for on and 2 for partial, whereas Qt numbers partial 1 and
// checked 2. Partial is tested first because isChecked is true for it as well.
void CKxDlg::DDX_Check(bool save, int id, int& value)
{
    auto* b = Item<QAbstractButton>(id);
    if (!b)
        return;
    if (auto* check = qobject_cast<QCheckBox*>(b); check && check->isTristate()) {
        if (save)
            value = check->checkState() == Qt::PartiallyChecked ? 2 : (check->isChecked() ? 1 : 0);
        else
            check->setCheckState(value == 2 ? Qt::PartiallyChecked : (value ? Qt::Checked : Qt::Unchecked));
        return;
    }
    if (save)
        value = b->isChecked() ? 1 : 0;
    else
        b->setChecked(value != 0);
}

void CKxDlg::DDX_CBIndex(bool save, int id, int& value)
{
    auto* combo = Item<QComboBox>(id);
    if (!combo)
        return;
    if (save)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value);
}
