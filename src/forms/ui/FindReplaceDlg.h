#pragma once
// The find and replace dialog of the grid views (751, "查找" / "替换"): the text to find, in
// replace mode also its replacement, and the whole-cell option. The drop-down lists offer the
// texts used before, kept in the data file (FindHistory.h); on OK the texts go to the view.

#include "KxDlg.h"

class QComboBox;

// What the dialog needs of a grid view.
class IKxFindView
{
public:
    virtual ~IKxFindView();
    // The current cell's text, or its selected part.
    virtual QString GetCurrentCellText() const = 0;
    // After OK. Find mode: the text to search for; replace mode: the text to replace and its
    // replacement. In both the whole-cell flag.
    virtual void SetFindTexts(bool findMode, const QString& text, const QString& replacement, bool wholeCell) = 0;
};

class CFindReplaceDlg : public CKxDlg
{
    Q_OBJECT

public:
    // `mode` non-zero: find; 0: replace.
    CFindReplaceDlg(IKxFindView* view, int mode, QWidget* parent = nullptr);
    ~CFindReplaceDlg() override;

    QComboBox* m_pReplaceCombo = nullptr;
    QComboBox* m_pFindCombo = nullptr;
    QString m_strFind;
    QString m_strReplace;
    QWidget* m_pReplaceLabel = nullptr;
    IKxFindView* m_pView;
    int m_nMode;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool CheckData() override;
    void done(int result) override;

private:
    // Fills the box from the purpose's history and selects the first entry that begins with
    // `text` (else shows `text`).
    void FillFromHistory(QComboBox* box, int purpose, const QString& text);
    // Adds `text` to the purpose's history unless the box already lists it (letter case aside);
    // false when it could not be stored.
    bool EnterHistory(QComboBox* box, int purpose, const QString& text);
};
