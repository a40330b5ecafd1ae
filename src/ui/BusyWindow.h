#pragma once
// A please-wait window made on the stack around a long job: the hourglass cursor and the
// small modeless wait dialog (702), centred, from construction to destruction.

#include <QPointer>

class QDialog;

class CBusyWindow
{
public:
    CBusyWindow();
    ~CBusyWindow();
    CBusyWindow(const CBusyWindow&) = delete;
    CBusyWindow& operator=(const CBusyWindow&) = delete;

    // Hides the wait dialog early (before a message box) and shows it again.
    void Hide();
    void Show();
    QDialog* GetDialog() const { return m_dialog.data(); }

private:
    QPointer<QDialog> m_dialog;
};
