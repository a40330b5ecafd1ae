#pragma once
// Path texts of coded records, as drop-down trees show them: the texts of a record and its
// ancestors from the top down, one a line ("%s %s": the record's own code part and a column
// value), under a root line " %s" when the path starts at the top of the table.

#include <QString>

class CKxTab;
class CKxTabArray;

// The path text of the current record of `tab` within `records` (in code order); `key` empty:
// the path starts with the root caption's line. Column -1: the name column. The current
// record is kept.
QString BuildPathText(CKxTab& tab, const QString& key, const CKxTabArray& records, const QString& rootCaption,
                      int columnId = -1);
