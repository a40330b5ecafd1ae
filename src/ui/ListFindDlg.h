#pragma once
// The find-in-list dialog (703): the text to find, chosen from or added to the history of
// texts searched for in the lists of its owner window.

#include "KxDlg.h"

class CListFindDlg : public CKxDlg
{
    Q_OBJECT

public:
    explicit CListFindDlg(QWidget* owner, const QString& text = QString());

    QString GetFindText() const { return m_strFind; }

    // The history's name: the owner window's caption, or "岚衡泰列表框" without one.
    QString GetHistoryName() const;
    void LoadHistory(QStringList& history) const;
    // Stores the history with the current find text added (at most 50 texts are kept).
    void SaveHistory() const;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;

private:
    QWidget* m_owner;
    QString m_strFind;
};
