#pragma once
// The choice dialog (696): a label and a drop-down list of choices.

#include "KxDlg.h"

#include <QStringList>

class CChooseOptionDlg : public CKxDlg
{
    Q_OBJECT

public:
    CChooseOptionDlg(const QStringList& choices, const QString& title, const QString& label, int preselected,
                     QWidget* parent = nullptr);

    int GetChosenIndex() const { return m_nChosen; }

    // Runs the dialog; the chosen index, or -1 when cancelled.
    static int Run(const QStringList& choices, const QString& title, const QString& label, int preselected,
                   QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    QStringList m_choices;
    int m_nPreselected;
    int m_nChosen = -1;
};

// The choice dialog over `choices`; the index remembered under `registryKey` (empty: none)
// is preselected instead of `defaultIndex`, and the choice made is remembered there.
// The chosen index, or -1 when cancelled.
int ChooseOption(const QStringList& choices, const QString& caption, const QString& registryKey, int defaultIndex);
// ChooseOptionText (KxText.h) reaches the same dialog through the prompt service.
