#pragma once
// The typed edit: what can be typed is restricted by a value type
// ("MDBSTRING", "STRING DIGIT", "STRING NOT |[]'", "STRING 0123456789.", "NUMBER 0", ...).
// A keystroke, a paste or an input-method text that would break it is refused as it comes.
// For the text kinds the first limit is the longest text in GBK bytes; for the number kinds
// the limits are the integer digits and the decimals; -1 (or 0) means none.

#include <QLineEdit>

class CKxEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CKxEdit(QWidget* parent = nullptr);
    ~CKxEdit() override;

    void SetValueSpec(const QString& spec, int limit1 = -1, int limit2 = -1);
    QString GetValueSpec() const { return m_spec; }
    int GetLimit1() const { return m_limit1; }
    int GetLimit2() const { return m_limit2; }
    // Whether `text` as a whole fits the value type.
    bool IsAcceptable(const QString& text) const;

private:
    QString m_spec;
    int m_limit1 = -1;
    int m_limit2 = -1;
};
