#pragma once
// A modeless progress window for jobs that go record by record (pasting rows).

#include <QPointer>
#include <QString>

class QProgressBar;
class QWidget;

class CProgressWnd
{
public:
    CProgressWnd();
    ~CProgressWnd();
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    // Makes the window for `steps` steps over `parent` (null: the main window), hidden.
    bool Create(int steps, QWidget* parent = nullptr, const QString& title = QString());
    void Show();
    // One step further.
    void StepIt();
    void Hide();
    int GetPos() const;
    QWidget* GetWindow() const { return m_window.data(); }

private:
    QPointer<QWidget> m_window;
    QPointer<QProgressBar> m_bar;
};
