#pragma once
// A list printed as a ruled table over as many pages as it needs, with its own page set-up
// (dialog 692), and the service that gives every list its print and page set-up commands.

#include "KxDlg.h"
#include "ListPrintSettings.h"
#include "PrintJob.h"

#include <QList>
#include <QStringList>

class CKxDatabase;
class QTreeWidget;

class CListPrintJob : public CPrintJobBase
{
public:
    CListPrintJob(QTreeWidget* list, CKxDatabase* db);
    ~CListPrintJob() override;

    bool OnPreparePrinting(KxPrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, KxPrintInfo& info) override;
    void OnPrint(QPainter& painter, KxPrintInfo& info) override;

    CListPrintSettings m_settings;
    // Body rows a page, found by OnPreparePrinting.
    int m_nRowsPerPage = 0;
    int m_nPages = 0;

private:
    QTreeWidget* m_list;
    CKxDatabase* m_db;
    QList<int> m_widths;
    QList<int> m_aligns;
    QStringList m_titles;
    QStringList m_header;
    QStringList m_footer;
    // In device pixels after OnBeginPrinting.
    int m_h[4] = {0, 0, 0, 0};
    int m_margin[4] = {0, 0, 0, 0};
    double m_fontScale = 1.0;
    int m_paperWidth = 0;
    int m_paperLength = 0;
    QList<int> m_printWidths;
};

// The paper sizes the page set-up dialogs offer, "宽 x 长 名称".
QStringList KxListedPaperTexts();
// The paper text shown for width × length: the listed entry, else "%d x %d 自定义".
QString KxPaperText(int width, int length, int* listedIndex = nullptr);
// Reads "width x length" as the dialogs do: the width must lead the text; false without one.
// `length` keeps `keepLength` when `keepMissing` and no number follows, else becomes 0.
bool KxParsePaperText(const QString& text, int& width, int& length, bool keepMissing);

class CListPageSetupDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CListPageSetupDlg(QWidget* parent = nullptr);
    ~CListPageSetupDlg() override;

    CKxDatabase* m_pDatabase = nullptr;
    CListPrintSettings m_settings;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    QString m_paper;
    QString m_heights[4];
    QString m_margins[4];
    int m_landscape = 0;
};

// Installs the list printing service (print 57607 and page set-up 57605 of every list).
void InstallListPrinter();
