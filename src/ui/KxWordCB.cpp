/*
 * An editable combo box that takes its suggestions from table SysCsTab and rejects excluded
 * characters in its line edit. The validator asks the box for the excluded set on each validation,
 * so LoadWords can change the set without installing a new validator.
 */
#include "KxWordCB.h"

#include "KxApp.h"
#include "KxDatabase.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class CExcludedCharsValidator final : public QValidator
{
public:
    CExcludedCharsValidator(const CKxWordCB* box, QObject* parent) : QValidator(parent), m_box(box) {}
    State validate(QString& input, int&) const override
    {
        for (QChar c : input) {
            // Invalid, unlike Intermediate, makes the line edit refuse the whole change, so a
            // paste holding one excluded character is not taken at all.
            if (m_box->GetExcluded().contains(c))
                return Invalid;
        }
        return Acceptable;
    }

private:
    const CKxWordCB* m_box;
};

} // namespace

CKxWordCB::CKxWordCB(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setValidator(new CExcludedCharsValidator(this, this));
}

CKxWordCB::~CKxWordCB() = default;

int CKxWordCB::LoadWords(int group, int number, CKxDatabase* db, const QString& excluded)
{
    m_excluded = excluded;
    // The text is kept aside because clear() empties the edit and the first item added to an empty
    // box can become its text.
    const QString text = currentText();
    clear();
    if (!db)
        db = KxApp().GetDatabase();
    if (db && db->IsOpen() && db->TableExists(QStringLiteral("SysCsTab"))) {
        QStringList phrases[1];
        db->QueryStringColumns(QStringLiteral("Select CsVal From SysCsTab Where Cs=9007 And CsN=? And CsNa=? Order By CsVal"),
                               QString(), QVariantList{number, QString::number(group)}, phrases, 1);
        for (const QString& phrase : phrases[0]) {
            // Blank phrases are skipped, so the count returned can be lower than the number of
            // rows read.
            const QString p = phrase.trimmed();
            if (!p.isEmpty())
                addItem(p);
        }
    }
    setEditText(text);
    return count();
}

void CKxWordCB::LimitText(int length)
{
    // 32767 is the default maximum of QLineEdit; zero and negative lengths restore it.
    lineEdit()->setMaxLength(length > 0 ? length : 32767);
}
