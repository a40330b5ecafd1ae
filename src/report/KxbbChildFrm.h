#pragma once
// The window of a report document, and the start-up of the report windows: the module's
// registration with the program and the dialogs the report engine asks through.
// The frame shows the sheet's cells as the document gives them for its edit mode; editing
// comes with the report view.

#include <QWidget>

class CKxbbDoc;
class QTableWidget;

class CKxbbChildFrm : public QWidget
{
    Q_OBJECT

public:
    explicit CKxbbChildFrm(CKxbbDoc* doc, QWidget* parent = nullptr);
    ~CKxbbChildFrm() override;

    CKxbbDoc* Document() const { return m_pDoc; }
    QTableWidget* Grid() const { return m_pGrid; }
    // Shows the sheet again.
    void Refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CKxbbDoc* m_pDoc;
    QTableWidget* m_pGrid;
};

// Registers the report module with the program and installs the report dialogs; once, at
// start-up, before the application is made.
void InitReportWindows();
