#pragma once
// The word combo box: an editable box that offers the phrases saved in the data file for a
// group and number (parameter rows Cs 9007) and refuses a set of characters as they are typed.

#include <QComboBox>

class CKxDatabase;

class CKxWordCB : public QComboBox
{
    Q_OBJECT

public:
    explicit CKxWordCB(QWidget* parent = nullptr);
    ~CKxWordCB() override;

    // Offers the phrases of `group` and `number` kept in `db` (null: the application's) and
    // refuses the characters of `excluded`; the number of phrases.
    int LoadWords(int group, int number, CKxDatabase* db, const QString& excluded);
    // The longest text the box takes, in characters (0: no limit).
    void LimitText(int length);
    QString GetExcluded() const { return m_excluded; }

private:
    QString m_excluded;
};
