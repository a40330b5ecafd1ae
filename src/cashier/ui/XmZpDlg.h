#pragma once
// 812 "开支票": writes a new document of a register's kind or changes one, laid out per kind.
// The window only asks; the save and all its refusals are the engine's (SaveYsNote).

#include "KxListCtrl.h"
#include "KxVrkDlg.h"
#include "YsMoneyRecord.h"
#include "YsNoteSave.h"

#include <QList>
#include <QString>

class CJkGrid;
class QComboBox;

// The note counts of a cash deposit slip: one row per denomination, the count edited in place.
class CXmZpNoteList : public CKxListCtrl
{
    Q_OBJECT

public:
    explicit CXmZpNoteList(QWidget* parent = nullptr);
    QList<int> m_fen;
    QList<int> m_counts;
    void SetupColumns() override;
    void LoadRows() override;
    // Starts the in-place edit of the selected row's count.
    void EditCount();
    bool IsCommandAllowed(int id) const override;

signals:
    void countsChanged();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void OnEndLabelEdit(QTreeWidgetItem* item, int column);
    bool m_loading = false;
};

class CXmZpDlg : public CKxVrkDlg
{
    Q_OBJECT

public:
    // `mode` 1 new, 0 change; `year` the register's year text; `number` the document to change.
    CXmZpDlg(CKxDatabase* db, int mode, int kind, int way, const QString& year, const QString& number,
             QWidget* parent = nullptr);
    ~CXmZpDlg() override;

    int m_mode;
    CYsMoneyRecord m_stored; // the document as it stands in the table
    CYsMoneyRecord m_doc;    // what the controls edit
    int m_printMode = 1;     // 0 save only, 1 on the bank form, 2 on plain paper
    int m_countNotes = 0;
    QString m_extra[3];
    QString m_bills[3];
    QList<CYsMoneyRecord> m_lines;
    CYsNoteResult m_result; // of the last successful save

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckAndSave() override;
    bool OnCommand(int id) override;
    bool OnEnterKey() override;

private:
    void FillAccountCombo();
    void FillPartyCombo();
    void SetCaptions();
    void OnWayCloseUp();
    void OnPartySelChange();
    void SaveWithPrintMode(int mode);
    void OnNoteCountCheck();
    void OnCountsChanged();
    // The paying-in account of a payment-in form: resolved as typed, chosen in the chart.
    void OnPayAccountEdit();
    void OnChoosePayAccount();
    // The grid takes input only under an account with one auxiliary group besides units.
    void UpdateGridState();
    // Puts the distinct earlier values of the combo's column in the unit's tree into its list.
    void OfferEarlierValues(int id);
    // "…" chooses the party account in the fund accounts, "增" adds one.
    void OnChooseParty(bool add);
    void OnItemsChanged(bool hasCodes, const QString& total);
    CXmZpNoteList* m_notes = nullptr;
    CJkGrid* m_grid = nullptr;
    QString m_amountText;
    bool m_filling = false;
};
