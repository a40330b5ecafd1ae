#pragma once
// The additional-information topics of an account (the card-field dialog for the account's
// card): the account carries property digit 13 while it has topics, each added topic registers
// the account's card form once more, and a moved or deleted topic takes the sub-accounts'
// stored values along. Every hook writes inside the card-field dialog's transaction.

#include "KxCardFieldDlg.h"

class CAddInfoTopicDlg : public CCardFieldDlg
{
    Q_OBJECT

public:
    CAddInfoTopicDlg(int module, int book, int maxFields, const QString& code, CKxDatabase* db);

    int m_nBook;
    QString m_strCode;

    // Installs the dialog as the chart's editor of topics (its command 43029).
    static void Install();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool CheckAdd(const CBookCardField& field, QString* message) override;
    [[nodiscard]] bool AfterAdd(const CBookCardField& field) override;
    bool CheckModify(const CBookCardField& old, const CBookCardField& field, QString* message) override;
    [[nodiscard]] bool AfterModify(const CBookCardField& old, const CBookCardField& field) override;
    bool CheckDelete(const CBookCardField& field, QString* message) override;
    [[nodiscard]] bool AfterDelete(const CBookCardField& field) override;

private:
    // Stored values of the account and its sub-accounts in the current unit's tree (position
    // -1: any); -1 when they could not be counted.
    int CountValues(int position);
    // Property digit 13 of the account set to `value` and stored.
    [[nodiscard]] bool SetTopicDigit(int value);
    // Drops the stored layout of the account's newest card form, keeping its registration.
    [[nodiscard]] bool RefreshCardForm();
};
