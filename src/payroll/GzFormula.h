#pragma once
// The payroll functions of report formulas: gz and gzz (object, item[, period[, data file[,
// units]]]) and gzb (the object is a list of departments) sum GzBook amounts. An object is a
// list of parts, each a tag and ";"-separated codes, joined by "\": no tag employees, "B"
// departments, "D" paying agencies, "Y" sheet styles, "X" items.
//
// A function needs payroll right "05" and access to every unit it sums; the data file must be
// one of the suite's.

#include <QList>
#include <QString>

class CCaculateChild;

// 0 when the name is none of gz, gzb, gzz; 1 computed; -1 failed (the calculator holds why).
int CallGzFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments, QString& result,
                          int& type);
// One part of an object text: its tag (null for employees) and its ";"-separated codes.
struct KxGzObjectPart
{
    QChar tag;
    QString codes;
};
// Upper-cased, blanks dropped, split at "\" and before every letter.
QList<KxGzObjectPart> SplitGzObjects(const QString& text);
// The parts joined again with "\".
QString JoinGzObjects(const QList<KxGzObjectPart>& parts);
// The kind of a tag: 0 employees, 1 "B", 2 "D", 3 "Y", 4 "X"; -1 for any other.
int GzObjectKind(QChar tag);

// The conditions of an object text (" And ..." each), through the database's quoting; FALSE
// with the offending part for a tag that is none of the five.
bool BuildGzObjectCondition(const QString& objects, class CKxDatabase* db, QString& conditions, QString* badPart);
