/*
 * Declares a wizard dialog that keeps its pages in a stacked widget and moves through them with
 * Back, Next and Finish. Each page holds a pointer back to the sheet and a reference to the shared
 * CSetupApp, and has its own SetWizardButtons beside the sheet's. OnSetActive is the hook a
 * concrete page must supply, while OnWizardFinish lets a page hold back the finish.
 */
#pragma once
// The installer's four-page wizard: welcome, licence agreement, choice of programs and sample
// data with the disk space they need, and the two folders with their checks.

#include <QDialog>
#include <QList>

class CInstallRunDlg;
class CProgramListCtrl;
class CSampleDataListCtrl;
class CSetupApp;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// Wizard buttons a page asks for.
enum : unsigned { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };
enum : int { ID_WIZBACK = 12323, ID_WIZNEXT = 12324, ID_WIZFINISH = 12325 };

// Declared ahead because the two sides refer to each other: a page stores a sheet pointer and the
// sheet lists its pages.
class CSetupSheet;

class CSetupPage : public QWidget
{
    Q_OBJECT

public:
    CSetupPage(CSetupSheet* sheet, CSetupApp& app, int dialogId, const QString& caption);
    const QString& GetCaption() const { return m_caption; }
    virtual void OnSetActive() = 0;
    // FALSE keeps the page open.
    virtual bool OnWizardFinish() { return true; }

protected:
    // Takes PSWIZB bits joined with |: back and next make 3, back and finish make 5.
    void SetWizardButtons(unsigned buttons);
    void ShowPicture(int n);

    CSetupSheet* m_sheet;
    // Held by reference, so the CSetupApp must outlive every page.
    CSetupApp& m_app;
    QString m_caption;
};

class CSetupPage1 : public CSetupPage
{
    Q_OBJECT
public:
    CSetupPage1(CSetupSheet* sheet, CSetupApp& app);
    void OnSetActive() override;
};

class CSetupPage2 : public CSetupPage
{
    Q_OBJECT
public:
    CSetupPage2(CSetupSheet* sheet, CSetupApp& app);
    void OnSetActive() override;
    void OnChoice();
    static QString AgreementText();

private:
    QRadioButton* m_accept;
    QRadioButton* m_refuse;
};

class CSetupPage3 : public CSetupPage
{
    Q_OBJECT
public:
    CSetupPage3(CSetupSheet* sheet, CSetupApp& app);
    void OnSetActive() override;
    void UpdateDiskText();
    CProgramListCtrl* Programs() const { return m_programs; }
    CSampleDataListCtrl* Samples() const { return m_samples; }

private:
    CProgramListCtrl* m_programs;
    CSampleDataListCtrl* m_samples;
    QLineEdit* m_diskText;
};

class CSetupPage4 : public CSetupPage
{
    Q_OBJECT
public:
    CSetupPage4(CSetupSheet* sheet, CSetupApp& app);
    void OnSetActive() override;
    // Replaces the base's unconditional true, so this page can refuse to finish.
    bool OnWizardFinish() override;
    void OnBrowseProgramFolder();
    void OnBrowseDataFolder();

private:
    void Refresh();
    // The non-const reference lets one routine serve both the program and the data folder and
    // change the caller's string.
    void Browse(QString& folder);

    QLineEdit* m_program;
    QLineEdit* m_data;
};

class CSetupSheet : public QDialog
{
    Q_OBJECT

public:
    CSetupSheet(CSetupApp& app, CInstallRunDlg* runDlg, QWidget* parent = nullptr);
    void SetWizardButtons(unsigned buttons);
    CInstallRunDlg* GetRunDlg() const { return m_runDlg; }
    int GetActiveIndex() const;
    // An index outside the list gives a null pointer: with four pages, -1 and 4 both do, so
    // callers must check.
    CSetupPage* GetPage(int index) const { return m_pages.value(index); }
    void SetActivePage(int index);

private:
    void OnBack();
    void OnNext();
    void OnFinish();

    CInstallRunDlg* m_runDlg;
    QStackedWidget* m_stack;
    QList<CSetupPage*> m_pages;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
    QPushButton* m_cancel;
};
