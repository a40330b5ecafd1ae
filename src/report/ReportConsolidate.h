#pragma once
// Report consolidation: the settings kept with a master report (scale, decimals, clearing
// and the source-report program), the program that lists the source reports from data files
// or server databases, and the adding up of the sources into the open sub-report.

#include <QList>
#include <QString>
#include <QStringList>

class CKxbbData;
class CKxbbDoc;

struct KxConsolidationSettings
{
    int scale = 0;
    int decimals = 2;
    int clear = 1;
    QString program;
};

// Reads `strConsolidation`: "SDC" + ESC + program, or the program alone.
KxConsolidationSettings ReadConsolidationSettings(const QString& stored);
// The stored form: the prefix only when a setting differs from the defaults; empty when the
// program is the default one (compared trimmed, without case) and the settings are defaults.
QString WriteConsolidationSettings(const KxConsolidationSettings& settings, const QString& defaultProgram);
// The seven-line default program for data files of extension `extension`.
QString DefaultConsolidationProgram(const QString& extension);
// The reduction scale names, index 0 to 6.
QStringList ConsolidationScaleNames();

// One reference a line; blank lines dropped; a later line equal to an earlier one (without
// case) removed.
QStringList SplitSourceList(const QString& text);
void RemoveDuplicateLines(QStringList& lines);

// The source-report program. The target's report and sub-report numbers fill the defaults
// and the "." and "#XH" of sub-report patterns; the current data file (a path of the file
// kind, a database name on a server) gives the book and year defaults.
class CConsolidationProgram
{
public:
    int m_nNo = 0;
    QString m_strSubNo;
    QString m_strDataFile;
    int m_nKind = 0;
    QString m_strExtension = QStringLiteral("vuz");

    // The references of the program's blocks, in order, duplicates removed. FALSE with the
    // message ("第%d行错误：...") in `error`; the references made before stay.
    bool Run(const QString& program, QStringList& references, QString* error);
    // Messages shown on the way ("打开数据库%s失败！").
    QStringList m_notices;

private:
    struct Block
    {
        QString values[5];
        int lines[5] = {0, 0, 0, 0, 0};
    };
    bool RunBlock(Block block, QStringList& references, QString* error);
    bool AddReferences(const QString& database, int kind, const QString& prefix, const Block& block,
                       QStringList& references, QString* error);
};

// Adds the sources' numbers into `values` (the target's value part): each reference loaded,
// a missing one or one of another size asked about ("继续吗？" / "本报表参与汇总吗？");
// FALSE when the user said No. `clear` empties the target's numeric cells first.
bool AddConsolidationSources(const CKxbbData& sheet, const QString& targetName, const QStringList& references,
                             int scale, int decimals, bool clear, QStringList& values);

// Writes computed values into the open document's value part as one undoable change
// (record kind `undoKind`); `formulas` (not null) replace the fetch formulas too. TRUE when
// a cell changed.
bool ApplyValuesToDocument(CKxbbDoc& doc, const QStringList& values, const QStringList* formulas, int undoKind);
// The open sub-report consolidated over the leaf units below the current unit. FALSE after
// its message, or when declined.
bool ConsolidateDocumentByUnits(CKxbbDoc& doc);
