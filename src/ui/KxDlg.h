#pragma once
// The common dialog base. A dialog is described by its template number and the numbers of
// its controls (their object names). OK reads the controls into the members, runs the check
// virtual and closes only when it passes; a check that fails shows its message and puts the
// focus on the control concerned, so the user can correct it and nothing is stored before
// every test has passed. Enter moves to the next control (or runs OK, when that is turned
// off); the dialog hears of clipboard changes through command 43031.

#include "KxLayout.h"
#include "KxPrompt.h"

#include <QDialog>

class QKeyEvent;

class CKxDlg : public QDialog
{
    Q_OBJECT

public:
    CKxDlg(int templateId, QWidget* parent = nullptr, int iconId = 0);
    ~CKxDlg() override;

    // Shows the dialog modally; IDOK or IDCANCEL.
    int DoModal();
    int GetTemplateId() const { return m_nTemplateId; }
    int GetIconId() const { return m_nIconId; }

    QWidget* GetDlgItem(int id) const { return KxFindControl(this, id); }
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    // Moves the values between the controls and the members (save: controls to members).
    bool UpdateData(bool save = true);

    void ShowItem(int id, int showCode, int enable = -1);
    void ShowItemRange(int firstId, int lastId, int showCode, int enable = -1);
    void AlignRowsWith(QWidget* control, QWidget* reference, int rowCount);

    // The tip shown over a control (base: a standard text by the kind of control).
    virtual QString GetControlTip(int id) const;

    // The dialog's check failed at `control`: shows `message`, moves the focus there, false.
    bool FailAt(QWidget* control, const QString& message, unsigned type = MB_OK | MB_ICONHAND);
    bool FailAt(int controlId, const QString& message, unsigned type = MB_OK | MB_ICONHAND);

    virtual void OnOK();
    virtual void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    // Set by a dialog that others must tell apart (the consolidation dialog uses 9004).
    int m_nIdentifier = 0;
    // Set while the dialog initialises.
    int m_bInitializing = 0;
    // Enter moves the focus to the next control; when off, Enter runs OK.
    bool m_bEnterMovesFocus = true;

protected:
    // Runs once, just before the dialog first shows; the icons, tips and default button.
    virtual bool OnInitDialog();
    // Moves values between controls and members; false when a value cannot be taken.
    virtual bool DoDataExchange(bool save);
    // The check that OK runs after reading the controls; true closes the dialog.
    virtual bool CheckAndSave();
    virtual bool CheckData() { return true; }
    // What Enter does outside buttons and multi-line edits.
    virtual bool OnEnterKey();
    virtual void OnClipboardChanged() {}
    // A command from a button, a menu or another window; true when handled.
    virtual bool OnCommand(int id);
    // Whether the OK button (1) is there and enabled, or absent.
    bool IsOkEnabled() const;
    // Connects a button made after the dialog opened to the command of its number.
    void ConnectCommandButton(QWidget* button);

    // Helpers for DoDataExchange: line edits, editable combo boxes, labels; check boxes;
    // combo box selection.
    void DDX_Text(bool save, int id, QString& value);
    void DDX_Check(bool save, int id, int& value);
    void DDX_CBIndex(bool save, int id, int& value);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

public:
    void setVisible(bool visible) override;

private:
    void RunInitDialog();

    int m_nTemplateId;
    int m_nIconId;
    bool m_bInitDone = false;
};
