#pragma once
// The installer's main window: full screen in dark blue with one of five pictures. It runs
// the wizard, then works the install queue off one job per timer tick while the progress
// window shows the file and a bar; a cancel undoes the jobs one per tick.

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class CInstallQueue;
class CSetupApp;
class QLabel;
class QPushButton;
class QTimer;

class CInstallProgressDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CInstallProgressDlg(QWidget* parent = nullptr);
    void SetTexts(const QString& source, const QString& target);
    void DrawProgress(qint64 totalKB, qint64 doneKB);
    bool IsCancelled() const { return m_cancelled; }
    // The percentage shown, -1 before the first drawing.
    int GetPercent() const { return m_percent; }
    void PlaceBottomRight();

signals:
    void cancelRequested();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_source;
    QLabel* m_target;
    QWidget* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_percent = -1;
};

class CInstallRunDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CInstallRunDlg(CSetupApp& app, QWidget* parent = nullptr);
    ~CInstallRunDlg() override;

    void ShowPicture(int n);
    int GetShownPicture() const { return m_shown; }
    // The wizard, then the queue and its timer.
    void OnStartWizard();
    void RunInstall();
    void OnTimer();
    virtual void OnInstallEnd();
    bool IsInstalled() const { return m_installed; }
    CInstallProgressDlg* GetProgressDlg() const { return m_progress; }
    CInstallQueue* GetQueue() const { return m_queue.get(); }
    // Tests work the queue without waiting for the clock; the uninstaller's source likewise.
    void SetTickInterval(int ms) { m_interval = ms; }
    void SetUninstallerSource(const QString& path) { m_uninstallerSource = path; }
    void SetYear(int year) { m_year = year; }

signals:
    void installEnded(bool installed);

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override {}
    void reject() override {}

private:
    CSetupApp& m_app;
    QTimer* m_timer = nullptr;
    CInstallProgressDlg* m_progress;
    QList<QLabel*> m_pictures;
    int m_shown = -1;
    bool m_started = false;
    bool m_installed = false;
    int m_interval = 100;
    int m_year = 0;
    QString m_uninstallerSource;
    std::unique_ptr<CInstallQueue> m_queue;
};
