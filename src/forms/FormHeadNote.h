#pragma once
// One header (bIsTail 0) or footer (1) note of a form: its line, its place (last two digits
// of nColPecent: percent of the line; hundreds: the width given to an edited value), whether
// it is drawn, whether it carries a value of the module (bIsSystem), its name and its words
// (which may hold print variables such as "#co_name").

#include <QString>

class CFormHeadNote
{
public:
    CFormHeadNote() = default;
    CFormHeadNote(int tail, int row, int colPecent, int use, int system, const QString& note, const QString& words)
    {
        Set(tail, row, colPecent, use, system, note, words);
    }
    void Set(int tail, int row, int colPecent, int use, int system, const QString& note, const QString& words)
    {
        bIsTail = tail;
        nRow = row;
        nColPecent = colPecent;
        bIsUse = use;
        bIsSystem = system;
        sNote = note;
        sWords = words;
    }
    bool operator==(const CFormHeadNote& other) const = default;

    int bIsTail = 0;
    int nRow = 0;
    int nColPecent = 0;
    int bIsUse = 0;
    int bIsSystem = 0;
    QString sNote;
    QString sWords;
};
