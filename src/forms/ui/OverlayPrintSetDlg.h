#pragma once
// The positioned print settings of pre-printed forms (dialog 719, "自定位套打设置"): the forms a
// printer class knows, the fields of the chosen one in a list (added, changed, deleted or put
// back to the defaults in dialog 721), a coordinate chart to measure the paper with, and the
// paper size, the print offsets and the orientation of the form. Every change is stored at
// once for the current printer. Field numbers are unique within a form over all printers.
//
//   CSlipPrinter job(db, 0);                    // the printer class: forms, defaults, rights
//   COverlayPrintSetDlg dlg(db, &job, 0, this);
//   dlg.DoModal();

#include "KxAppDlg.h"
#include "KxDlg.h"
#include "KxListCtrl.h"
#include "PrintField.h"

#include <QStringList>

class CKxDatabase;
class CPrintJob;

class CPrintFieldList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CPrintFieldList(QWidget* parent = nullptr);

    int m_nForm = -1;
    int m_nFormIndex = -1;
    CPrintJob* m_pJob = nullptr;

    void AddContextMenuItems(QMenu* menu) override;
    void GetIconIds(QList<int>& ids) const override { ids << 522; }
    void SetupColumns() override;
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;
    // Selects the row of field `number`; its index or -1.
    int SelectNumber(int number);

signals:
    // The rows were read again, and the form's page settings with them.
    void pageReloaded();

protected:
    bool OnCommand(int id) override;

private:
    void Reload();
    void PrintChart();
    void RestoreDefaults();
};

class COverlayPrintSetDlg : public CKxDlg
{
    Q_OBJECT

public:
    COverlayPrintSetDlg(CKxDatabase* db, CPrintJob* job, int firstForm = 0, QWidget* parent = nullptr);
    ~COverlayPrintSetDlg() override;

    CPrintFieldList* GetList() const { return m_list; }
    bool IsEditingPage() const { return m_bEditing != 0; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool OnCommand(int id) override;
    bool OnEnterKey() override;

private:
    void OnFormChosen();
    void ShowPage();
    void SetEditing(bool editing);
    bool SavePage();

    CKxDatabase* m_pDatabase;
    CPrintJob* m_pJob;
    int m_nFirstForm;
    CPrintFieldList* m_list = nullptr;
    int m_bEditing = 0;
    QString m_paper;
    QString m_offsetX;
    QString m_offsetY;
    int m_nLandscape = 0;
    // Paper, offsets and orientation as shown when page editing began.
    QStringList m_shownBefore;
    QStringList m_numbers;
    QStringList m_names;
    QStringList m_pages;
};

class CPrintFieldDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CPrintFieldDlg(CKxDatabase* db, int form, int number, bool add, QWidget* parent = nullptr);
    ~CPrintFieldDlg() override;

    CPrintJob* m_pJob = nullptr;
    // After IDOK: the stored field with its (new) number.
    CPrintField m_field;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    int m_nForm;
    int m_nNumber;
    bool m_bAdd;
    QString m_texts[10]; // 序号 字域名 内容 水平 垂直 字高 字宽 间距 字粗 打印宽度
    int m_nAlign = 0;
    int m_bItalic = 0;
    int m_bUnderline = 0;
    int m_bSuppressed = 0;
    QStringList m_faces;
};
