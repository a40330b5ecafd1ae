#pragma once
// The voucher entry templates: dialog 782 "分录模板" with the templates above and the entry
// lines of the selected one below, the template editor 784 and the entry-line editor 783.
// "&O.生成凭证" turns the selected template into vouchers (stand-alone mode) or into the lines
// of the voucher being entered (voucher-window mode).

#include "CarryOver.h"
#include "KxAppDlg.h"
#include "KxListCtrl.h"
#include "KxVrkDlg.h"
#include "VoucherBook.h"

class CVoucherTemplateDlg;
class QComboBox;

class CVoucherTemplateList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CVoucherTemplateList(CVoucherTemplateDlg* dlg, QWidget* parent = nullptr);

    bool IsCommandAllowed(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    int GetClipboardFormat() const override { return 524; }
    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    void SetupColumns() override;
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;

private:
    CVoucherTemplateDlg* m_pDlg;
};

class CVoucherTemplateLineList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CVoucherTemplateLineList(CVoucherTemplateDlg* dlg, QWidget* parent = nullptr);

    bool IsCommandAllowed(int id) const override;
    void AddContextMenuItems(QMenu* menu) override;
    // Lines of one kind go only into a template of the same kind.
    int GetClipboardFormat() const override;
    // The current template's number, then the selected line numbers.
    QStringList CollectCopyRows() const override;
    void PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source) override;
    int GetColumnFormat(int column) const override;
    void LoadRows() override;
    void OnAdd() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;

private:
    CVoucherTemplateDlg* m_pDlg;
};

class CVoucherTemplateDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `mode` 0 stand-alone (whole vouchers are saved), 1 the voucher window's (only lines).
    CVoucherTemplateDlg(CKxDatabase* db, int mode, QWidget* parent = nullptr);
    ~CVoucherTemplateDlg() override;

    CVoucherTemplateList* Templates() const { return m_templates; }
    CVoucherTemplateLineList* Lines() const { return m_lineList; }
    CKxDatabase* Database() const { return m_pDatabase; }

    int m_nMode;
    CTransferTemplate m_current;
    bool m_bTemplateRight;
    // The generated lines (voucher-window mode: what the voucher takes after OK).
    QList<CVoucherLine> m_lines;
    // The vouchers' date and accounting month (the voucher window sets them).
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    QString m_strMonth;

    // Right "15" and the data of all units.
    bool MayChange() const;
    void OnTemplateSelChanged();
    void UpdateButtons();
    // Generation of the selected template; see TemplateVouchers.h.
    bool GenerateVouchers();
    // Generate (when allowed); closes with OK only in voucher-window mode after success.
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveDirIndex();
    CVoucherTemplateList* m_templates;
    CVoucherTemplateLineList* m_lineList;
    CKxListCtrl* m_pFocusList;
};

class CVoucherTemplateEditDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CVoucherTemplateEditDlg(CKxDatabase* db, int number, bool add, QWidget* parent = nullptr);

    bool m_bAdd;
    // -1: none; the voucher window presets 1 (fixed pattern).
    int m_nPresetKind = -1;
    CTransferTemplate m_record;
    CTransferTemplate m_old;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    QString m_strNumber;
};

class CVoucherTemplateLineDlg : public CKxAppDlg
{
    Q_OBJECT

public:
    CVoucherTemplateLineDlg(CKxDatabase* db, const CTransferTemplate& t, int line, bool add, QWidget* parent = nullptr);

    bool m_bAdd;
    CTransferTemplate m_template;
    CTransferTemplateLine m_record;
    CTransferTemplateLine m_old;
    // The formula shown in the edit: 0 amount, 1 quantity, 2 foreign currency.
    int m_nFormula = 0;

    void OnFormulaKindCloseUp();
    void OnVariableTable();
    void OnFunctionWizard();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    bool OnCommand(int id) override;

private:
    void PickAccount(int editId, int mode);
    QString m_strNumber;
    QString m_strFormula;
};

// The accounting month of generated vouchers: the months after the last closed one of this
// year, then the next year's twelve. FALSE when cancelled; `date` the month's last day.
bool ChooseGenerationMonth(CKxDatabase* db, QString* date, QString* month);
// Deletes the templates numbered `numbers` (n 0) or those lines of template n, with their log
// entries, in one transaction under the write lock: all go or none. FALSE after the reason
// was shown.
bool DeleteTemplateRows(CKxDatabase* db, int n, const QStringList& numbers);
