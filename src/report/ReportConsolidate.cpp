/*
 * Builds lists of source reports and adds their cells into a target sheet. A consolidation
 * program, a short keyword text, is scanned into blocks; each block is widened over folders or
 * book numbers, years, master numbers and sub-number patterns into references of the form
 * database\number\sub-number. The summing function takes such references, loads the reports and
 * adds them into a value list. A separate path sums one sub-report over the leaf units below the
 * current unit, switching the shared unit code of KxContext around each load, and writes the
 * result to the open document as one undoable change.
 */
#include "ReportConsolidate.h"

#include "AppVersion.h"
#include "CaculateChild.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxOtherBook.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxbbData.h"
#include "KxbbDoc.h"
#include "OperatingEnvironment.h"
#include "ReportSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// Separates the three setting digits from the program text in a stored setting. The reader accepts
// the digits only when this character stands at index 3, so each of them must stay one character
// wide.
const QChar kRsSettingsEsc = QChar(27);

// Keyword order of a block's values.
const char* const kRsKeywords[5] = {"文件", "账套", "年度", "母表号", "子表号"};

// `line` counts from 0, as the scanner does, and is shown counting from 1.
QString RsLineError(int line, const char* what)
{
    return FormatString("第%d行错误：\n\n", line + 1) + QString::fromUtf8(what);
}

// "from:to" of an entry (both the entry without ":").
void RsSplitRange(const QString& entry, QString& from, QString& to)
{
    // An entry without a colon becomes a range of one: "2021" gives 2021 to 2021, while
    // "2019:2021" gives 2019 to 2021. With two colons the second stays in `to`, where the callers'
    // digit checks refuse it.
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    from = colon < 0 ? entry : entry.left(colon);
    to = colon < 0 ? entry : entry.mid(colon + 1);
}

// The fixed width lets two such texts be compared as strings with the same outcome as comparing
// their numbers.
bool RsIsFourDigits(const QString& text)
{
    return text.size() == 4 && IsDigitsOnly(text);
}

// Every year or book number of a ";" list of four-digit entries and ranges; FALSE when an
// entry is not one.
bool RsExpandFourDigitList(const QString& list, QStringList& items)
{
    // "2019:2021;2023" appends 2019, 2020, 2021 and 2023. A reversed range such as "2021:2019" is
    // refused like a malformed entry, and what earlier entries appended stays in `items`, so a
    // caller must not use the list after FALSE.
    QStringList entries;
    SplitText(list, entries, QLatin1Char(';'));
    for (const QString& entry : entries) {
        QString from, to;
        RsSplitRange(entry.trimmed(), from, to);
        if (!RsIsFourDigits(from) || !RsIsFourDigits(to) || from > to)
            return false;
        for (int n = from.toInt(); n <= to.toInt(); ++n)
            items << QString::asprintf("%04d", n);
    }
    return true;
}

// The folder and every folder below it, canonical, without following links.
void RsAddFolderTree(const QString& folder, QStringList& folders)
{
    // Accepts backslashes and trailing separators, but leaves a lone "/" intact. A path that is
    // empty, a link or not a directory adds nothing and raises no error.
    QString path = folder.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isDir())
        return;
    const QString canonical = info.canonicalFilePath();
    // A canonical path already listed ends the descent, because its subtree was walked when it was
    // added. Overlapping entries, such as a folder and its parent, therefore list each folder
    // once.
    if (canonical.isEmpty() || folders.contains(canonical))
        return;
    folders << canonical;
    QDirIterator it(canonical, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The children are collected and sorted first because the iterator promises no order; the
    // order of folders decides the order of the references.
    QStringList children;
    while (it.hasNext())
        children << it.next();
    children.sort();
    for (const QString& child : children)
        RsAddFolderTree(child, folders);
}

} // namespace

// Reads both stored forms. With the separator at index 3, "321" before it gives scale 3, decimals
// 2 and clearing on; a digit above 6 in the first two places is clamped to 6. Otherwise the fields
// keep the initial values of the struct, and the text after a separator, or the whole text if
// there is none, is the program.
KxConsolidationSettings ReadConsolidationSettings(const QString& stored)
{
    KxConsolidationSettings s;
    const qsizetype esc = stored.indexOf(kRsSettingsEsc);
    if (esc == 3) {
        s.scale = std::clamp(stored.at(0).unicode() - '0', 0, 6);
        s.decimals = std::clamp(stored.at(1).unicode() - '0', 0, 6);
        s.clear = stored.at(2).unicode() - '0' != 0 ? 1 : 0;
    }
    s.program = esc >= 0 ? stored.mid(esc + 1) : stored;
    return s;
}

// Stores as little as possible: nothing when settings and program are both the defaults, the bare
// program when only the settings are, and otherwise the three digits, the separator and the
// program. Scale and decimals must lie between 0 and 9 here, or the separator leaves index 3 and
// the reader ignores the digits.
QString WriteConsolidationSettings(const KxConsolidationSettings& s, const QString& defaultProgram)
{
    // These values must match the initial values of KxConsolidationSettings, since a text stored
    // without digits is read back with those.
    const bool defaults = s.scale == 0 && s.decimals == 2 && s.clear == 1;
    const QString program = s.program.trimmed();
    if (defaults && program.compare(defaultProgram.trimmed(), Qt::CaseInsensitive) == 0)
        return QString();
    if (defaults)
        return program;
    return QString::asprintf("%d%d%d", s.scale, s.decimals, s.clear) + kRsSettingsEsc + program;
}

// The template runs as it stands: the scanner skips the // remarks, so every keyword but the first
// has an empty value, which RunBlock fills from the current report.
QString DefaultConsolidationProgram(const QString& extension)
{
    return QString::fromUtf8("开始\r\n  文件 ") + extension
           + QString::fromUtf8(" //在此输入要汇总的文件类型标识\r\n"
                               "  账套  //请在此处输入要汇总的账套位置\r\n"
                               "  年度    //请在此处输入要汇总的年份\r\n"
                               "  母表号  //请在此处输入要汇总的母表号\r\n"
                               "  子表号  //请在此处输入要汇总的子表号\r\n"
                               "结束\r\n");
}

// The position in the list is the power of ten: 0 means no reduction and 3 one thousand. The seven
// names cover the range 0 to 6 to which the settings reader clamps the scale, so the order must
// not change.
QStringList ConsolidationScaleNames()
{
    return {QString::fromUtf8("不缩小"), QString::fromUtf8("十  倍"), QString::fromUtf8("一百倍"),
            QString::fromUtf8("一千倍"), QString::fromUtf8("一万倍"), QString::fromUtf8("十万倍"),
            QString::fromUtf8("百万倍")};
}

// The first occurrence wins with its spelling and its place: "A", "b", "a" becomes "A", "b".
void RemoveDuplicateLines(QStringList& lines)
{
    // The case-folded lines seen so far: comparing each line with every kept one took the
    // square of a long source list.
    QSet<QString> seen;
    seen.reserve(lines.size());
    QStringList kept;
    for (const QString& line : std::as_const(lines)) {
        if (!seen.contains(line.toCaseFolded())) {
            seen.insert(line.toCaseFolded());
            kept << line;
        }
    }
    lines = kept;
}

QStringList SplitSourceList(const QString& text)
{
    QString t = text;
    // Replacing the pair before the single carriage return turns each line end into exactly one
    // line feed.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QStringList lines;
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    RemoveDuplicateLines(lines);
    return lines;
}

// Scans the text once, character by character, and runs each block as soon as its end word is met.
// References are appended to what the caller passed in; on failure those found so far remain,
// without duplicates, and `error` receives the reason.
bool CConsolidationProgram::Run(const QString& program, QStringList& references, QString* error)
{
    QString text = program;
    // The pair goes first so that a Windows line end counts as one line; otherwise the line
    // numbers in the messages would double.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QString begin = QString::fromUtf8("开始");
    const QString end = QString::fromUtf8("结束");
    int line = 0;
    bool inBlock = false;
    bool blockComment = false;
    bool lineComment = false;
    int keyword = -1;
    Block block;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        RemoveDuplicateLines(references);
        return false;
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Counted before the comment branches, so that line feeds inside comments count too.
        if (c == QLatin1Char('\n'))
            ++line;
        // An open comment is handled before anything else, so keywords and the other kind of
        // comment mark have no effect inside it.
        if (blockComment) {
            if (text.mid(i, 2) == QLatin1String("*/")) {
                blockComment = false;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (lineComment) {
            if (c == QLatin1Char('\n'))
                lineComment = false;
            ++i;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("/*")) {
            blockComment = true;
            i += 2;
            continue;
        }
        // A double slash starts a comment even within a value. A network folder therefore has to
        // be written with backslashes, which RsAddFolderTree converts.
        if (text.mid(i, 2) == QLatin1String("//")) {
            lineComment = true;
            i += 2;
            continue;
        }
        if (text.mid(i, begin.size()) == begin) {
            if (inBlock)
                return fail(RsLineError(line, "“开始”无“”配对！"));
            inBlock = true;
            // Each block starts empty, so no value carries over from the block before. With no
            // keyword chosen yet, text directly after the start word is refused.
            block = Block();
            keyword = -1;
            i += begin.size();
            continue;
        }
        if (text.mid(i, end.size()) == end) {
            if (!inBlock)
                return fail(RsLineError(line, "“结束”无“开始”配对！"));
            // RunBlock has set `error` itself, so only the removal of duplicates is left to do
            // before stopping.
            if (!RunBlock(block, references, error)) {
                RemoveDuplicateLines(references);
                return false;
            }
            inBlock = false;
            keyword = -1;
            i += end.size();
            continue;
        }
        bool matched = false;
        // A keyword needs no space around it: "年度2021" sets the year to 2021. Its index selects
        // the value that the following characters go to, and its line is kept because RunBlock
        // checks the value only at the end of the block.
        for (int k = 0; k < 5; ++k) {
            const QString word = QString::fromUtf8(kRsKeywords[k]);
            if (text.mid(i, word.size()) == word) {
                keyword = k;
                block.lines[k] = line;
                i += word.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // Spaces and line breaks are dropped even inside a value, so a long ";" list may run over
        // several lines. A keyword repeated within a block continues its earlier value instead of
        // replacing it.
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n')) {
            if (keyword < 0)
                return fail(RsLineError(line, "无先导词！"));
            block.values[keyword] += c;
        }
        ++i;
    }
    RemoveDuplicateLines(references);
    return true;
}

// Works on its own copy of the block, filling each empty value from the current report. Kind 0
// looks for data files named year.extension in folder trees; any other kind looks for databases
// named by prefix, book and year.
bool CConsolidationProgram::RunBlock(Block block, QStringList& references, QString* error)
{
    QString* v = block.values;
    if (v[0].isEmpty())
        v[0] = m_strExtension;
    if (v[3].isEmpty())
        v[3] = QString::number(m_nNo);
    if (v[4].isEmpty())
        v[4] = m_strSubNo;
    QStringList years;
    if (m_nKind == 0) {
        if (v[1].isEmpty())
            v[1] = QFileInfo(m_strDataFile).absolutePath();
        // Takes the year from a file name with a three-character extension: the last eight
        // characters of ".../2021.abc" are "2021.abc", and their first four give 2021.
        if (v[2].isEmpty())
            v[2] = m_strDataFile.right(8).left(4);
    } else {
        // Expects a three-character prefix, four digits of book and four of year: "abc00012021"
        // yields book 0001 here and year 2021 below. The name put together further down has the
        // same layout.
        if (v[1].isEmpty())
            v[1] = m_strDataFile.mid(3, 4);
        if (v[2].isEmpty())
            v[2] = m_strDataFile.mid(7, 4);
    }
    // Checked before any database is opened, so a bad year adds no references from this block.
    if (!RsExpandFourDigitList(v[2], years)) {
        if (error)
            *error = RsLineError(block.lines[2], "年度错误！");
        return false;
    }
    if (m_nKind == 0) {
        QStringList folders;
        QStringList entries;
        SplitText(v[1], entries, QLatin1Char(';'));
        for (const QString& entry : entries)
            RsAddFolderTree(entry, folders);
        // Each folder is tried with each year, so two folders and three years make six candidate
        // paths. Combinations without a plain file are passed over silently, since a range of
        // years need not be complete.
        for (const QString& folder : folders) {
            for (const QString& year : years) {
                const QString path = FormatString("%s/%s.%s", folder, year, v[0]);
                const QFileInfo info(path);
                if (!info.exists() || info.isDir() || info.isSymLink())
                    continue;
                if (!AddReferences(path, 0, path, block, references, error))
                    return false;
            }
        }
        return true;
    }
    QStringList books;
    if (!RsExpandFourDigitList(v[1], books)) {
        if (error)
            *error = RsLineError(block.lines[1], "账套号错误！");
        return false;
    }
    CKxDatabase* app = KxContext().GetDatabase();
    for (const QString& book : books) {
        for (const QString& year : years) {
            const QString name = v[0] + book + year;
            // A database that does not exist is no error either; a range of books may have gaps.
            if (!app || !app->DatabaseExists(name))
                continue;
            if (!AddReferences(name, app->GetType(), name, block, references, error))
                return false;
        }
    }
    return true;
}

bool CConsolidationProgram::AddReferences(const QString& database, int kind, const QString& prefix, const Block& block,
                                          QStringList& references, QString* error)
{
    // Only books of the suite that the operator may read there, opened read-only.
    Q_UNUSED(kind);
    std::unique_ptr<CKxDatabase> db;
    QString refusal;
    if (CCaculateChild::IsSuiteDataFile(database))
        db = KxOpenOtherBook(database, &refusal);
    // A database that cannot be opened is reported and recorded in `m_notices`, but TRUE lets the
    // program go on with the next one. FALSE is kept for a wrong master number and a catalogue
    // that cannot be read, which end the whole run.
    if (!db) {
        const QString notice = refusal.isEmpty() ? FormatString("打开数据库%s失败！", database) : refusal;
        m_notices << notice;
        KxMessageBox(notice, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    // The part after the last backslash, or the whole number if it has none: "01\03" gives "03".
    const QString lastLevel = m_strSubNo.section(QLatin1Char('\\'), -1);
    QStringList entries;
    SplitText(block.values[3], entries, QLatin1Char(';'));
    QStringList patterns;
    SplitText(block.values[4], patterns, QLatin1Char(';'));
    for (const QString& entry : entries) {
        QString from, to;
        RsSplitRange(entry.trimmed(), from, to);
        // Nine digits at most keep both ends within an int for the query parameters. The
        // comparison is numeric because the lengths may differ: "9:10" is valid, although as text
        // "9" sorts after "10".
        if (from.isEmpty() || to.isEmpty() || !IsDigitsOnly(from) || !IsDigitsOnly(to) || from.size() > 9
            || to.size() > 9 || from.toLongLong() > to.toLongLong()) {
            if (error)
                *error = RsLineError(block.lines[3], "母表号错误！");
            return false;
        }
        // The whole range in one statement: per number, the patterns in their order, each
        // pattern's sub-reports in code order.
        QString fileSql;
        QString serverSql;
        QVariantList params;
        int k = 0;
        // For the current sub-report "01\03", the pattern "02\#XH" becomes "02\03" and ".\%"
        // becomes "01\03\%", which matches everything below it. Each dot in a pattern stands for
        // the full current number, so a dot cannot be matched literally.
        for (QString pattern : patterns) {
            pattern = pattern.trimmed();
            pattern.replace(QStringLiteral("#XH"), lastLevel);
            pattern.replace(QLatin1Char('.'), m_strSubNo);
            if (pattern.isEmpty())
                continue;
            // The running number of the pattern is selected as the second column so that the sort
            // can keep the order in which the patterns were written. With "02;01", sub-report 02
            // of a master comes before 01.
            const QString select = QStringLiteral("Select nNo,") + QString::number(k++)
                                   + QStringLiteral(",rtrim(sSubNo) From bbInfo7 Where nNo Between ? And ? And "
                                                    "Rtrim(sSubNo) Like ?");
            const QString glue = fileSql.isEmpty() ? QString() : QStringLiteral(" Union All ");
            fileSql += glue + select;
            serverSql += glue + select + QStringLiteral(" Escape ''");
            // Three values per pattern, in the order of its placeholders; two patterns bind six. A
            // skipped blank pattern must add neither a select nor values.
            params << int(from.toLongLong()) << int(to.toLongLong()) << pattern;
        }
        if (fileSql.isEmpty())
            continue;
        const QString order = QStringLiteral(" Order By 1,2,3");
        QStringList c[3];
        bool ok = true;
        db->QueryStringColumns(fileSql + order, serverSql + order, params, c, 3, &ok);
        // A catalogue that could not be read is no empty one: the program stops with the reason.
        if (!ok) {
            if (error)
                *error = database + u'\n' + db->LastError();
            return false;
        }
        // A sub-report matched by two patterns comes back twice, as the selects are joined with
        // Union All; Run removes the repeats at the end.
        for (int r = 0; r < c[0].size(); ++r)
            references << FormatString("%s\\%d\\%s", prefix, c[0][r].toInt(), c[2][r].trimmed());
    }
    return true;
}

// Sums the referenced reports into `values`, which is both the starting content and the result. On
// FALSE it holds no sums but may already have lost its amounts to clearing, so the caller must
// discard it.
bool AddConsolidationSources(const CKxbbData& sheet, const QString& targetName, const QStringList& references,
                             int scale, int decimals, bool clear, QStringList& values)
{
    QList<int> minDecimals;
    // One entry per cell, with 2 for a cell without a stored format. A negative entry exempts the
    // cell from clearing.
    for (int i = 0; i < sheet.CellCount(); ++i)
        minDecimals << sheet.arrNumFormat.value(i, KxIntPair{2, 2}).a;
    CReportSource target;
    // Only numeric text is emptied, so headings and labels survive. Without clearing, the present
    // amounts remain in what the target starts from.
    if (clear) {
        for (int i = 0; i < values.size(); ++i)
            if (minDecimals.value(i, -1) >= 0 && IsNumberText(values.at(i).trimmed()))
                values[i].clear();
    }
    target.SetCells(QString(), targetName, sheet.nRowNum, sheet.nColNum, values);
    for (const QString& reference : references) {
        CReportSource source;
        // A report that fails to load is put to the user: No ends the consolidation, any other
        // answer leaves this source out.
        if (!source.Load(QString(), reference, KxContext().GetUnitCode())) {
            if (KxMessageBox(reference + QString::fromUtf8("\n无法打开此报表！继续吗？"), MB_YESNOCANCEL | MB_ICONQUESTION)
                == IDNO)
                return false;
            continue;
        }
        if (source.m_nRows != sheet.nRowNum || source.m_nColumns != sheet.nColNum) {
            const QString question = QString::fromUtf8("源 报 表：") + reference
                                     + FormatString("\n\t%d行\t%d栏\n", source.m_nRows, source.m_nColumns)
                                     + QString::fromUtf8("目标报表：") + targetName
                                     + FormatString("\n\t%d行\t%d栏\n", sheet.nRowNum, sheet.nColNum)
                                     + QString::fromUtf8("本报表和目标报表的行、栏不相等，\n\t本报表参与汇总吗？");
            if (KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) == IDNO)
                return false;
        }
        target.AddCellsFrom(source, minDecimals, scale, decimals);
    }
    values = target.m_cells;
    return true;
}

// Writes the values, and the formulas if given, into the sheet and records one undo step for the
// changed block. FALSE means that nothing differed, in which case no undo record is made.
bool ApplyValuesToDocument(CKxbbDoc& doc, const QStringList& values, const QStringList* formulas, int undoKind)
{
    // The copy must be taken before the first SetFieldArray, as it is what the changes are
    // measured against.
    const CKxbbData before(doc.sheet);
    const int part = doc.bSubReport ? 3 : 0;
    doc.nEditMode = part;
    doc.sheet.SetFieldArray(values, part);
    if (formulas)
        doc.sheet.SetFieldArray(*formulas, 1);
    KxIntRect rect;
    const QString changed = doc.sheet.CompareBlockText(before, rect);
    if (changed.isEmpty())
        return false;
    // The changed block's old texts at its top-left cell; the current position is not taken.
    doc.AddUndoRecord(CUndoRecord::Make(undoKind, changed, rect.left, rect.top), false);
    return true;
}

// Sums the open sub-report over all leaf units below the current unit. It is all or nothing: the
// sums gather in a separate target, and the document is written only after every leaf has loaded
// with matching rows and columns.
bool ConsolidateDocumentByUnits(CKxbbDoc& doc)
{
    if (!HasModuleRight(kReportModule, QStringLiteral("05"))) {
        KxMessageBox(QString::fromUtf8("你没有报表汇总权！"), MB_OK | MB_ICONERROR);
        return false;
    }
    const QString unit = KxContext().GetUnitCode();
    CKxDw units;
    CKxTabArray leaves;
    units.LookupUnit(unit, CKxTab::MATCH_LEAVES, &leaves, nullptr);
    // A unit without descendants has nothing to sum. An empty unit code is exempt from this test.
    const bool isLeaf = !unit.isEmpty() && units.LookupUnit(unit, CKxTab::MATCH_DESCENDANTS, nullptr, nullptr) == 0;
    if (isLeaf) {
        KxMessageBox(QString::fromUtf8("当前打开的是一个末级单位报表，不能汇总！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (doc.nNo < 0 || doc.sSubNo.isEmpty()) {
        KxMessageBox(QString::fromUtf8("目标表号有误！"), MB_OK | MB_ICONERROR);
        return false;
    }
    auto display = [&](const QString& code) {
        CKxTabArray found;
        if (code.isEmpty() || units.LookupUnit(code, CKxTab::MATCH_KEY, &found, nullptr) < 1)
            return QString();
        return FormatString("(%s)%s", code, found[0].NameValue().trimmed());
    };
    const QString who = unit.isEmpty() ? QString() : display(unit) + QString::fromUtf8("的");
    if (KxMessageBox(FormatString("真的要将此表按%s所有子单位汇总吗？", who), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (doc.nNo == 0)
        return false;
    CKxDatabase* db = KxContext().GetDatabase();
    // The same database\number\sub-number form that AddReferences produces; only the unit code
    // differs from one load to the next.
    const QString name = (db ? db->GetDatabaseName() : QString()) + FormatString("\\%d\\%s", doc.nNo, doc.sSubNo);
    const int part = doc.bSubReport ? 3 : 0;
    QStringList values;
    doc.sheet.GetFieldArray(values, part);
    QList<int> minDecimals;
    for (int i = 0; i < doc.sheet.CellCount(); ++i)
        minDecimals << doc.sheet.arrNumFormat.value(i, KxIntPair{2, 2}).a;
    // This works on a copy of the sheet's values, so clearing the old amounts leaves the document
    // as it was if a leaf fails later.
    for (int i = 0; i < values.size(); ++i)
        if (minDecimals.value(i, -1) >= 0 && IsNumberText(values.at(i).trimmed()))
            values[i].clear();
    CReportSource target;
    target.SetCells(QString(), name, doc.sheet.nRowNum, doc.sheet.nColNum, values);
    QString message;
    int added = 0;
    for (int i = 0; i < leaves.GetSize(); ++i) {
        const QString code = leaves[i].CodeValue().trimmed();
        if (code.isEmpty())
            continue;
        // The unit code is shared by the whole program, so it is switched only for the load and
        // put back before the result is tested. Leaving the loop early then cannot leave the
        // operator in another unit.
        KxContext().SetUnitCode(code);
        CReportSource source;
        const bool loaded = source.Load(QString(), name, code);
        KxContext().SetUnitCode(unit);
        if (!loaded) {
            message = FormatString("无法打开%s的报表！", display(code));
            break;
        }
        if (source.m_nRows != doc.sheet.nRowNum || source.m_nColumns != doc.sheet.nColNum) {
            message = QString::fromUtf8("子 报 表：") + display(code)
                      + FormatString("\n\t%d行\t%d栏\n", source.m_nRows, source.m_nColumns) + QString::fromUtf8("当前报表：")
                      + FormatString("\n\t%d行\t%d栏\n", doc.sheet.nRowNum, doc.sheet.nColNum)
                      + QString::fromUtf8("本报表和目标报表的行、栏不相等！");
            break;
        }
        // Scale 0 adds the amounts unreduced, and 6 is the most decimals the consolidation
        // settings allow.
        target.AddCellsFrom(source, minDecimals, 0, 6);
        ++added;
    }
    KxContext().SetUnitCode(unit);
    if (!message.isEmpty()) {
        KxMessageBox(message, MB_OK | MB_ICONERROR);
        return false;
    }
    // The result is not tested: sums equal to the present figures change nothing, yet the
    // consolidation still counts as done and the number of units is shown.
    ApplyValuesToDocument(doc, target.m_cells, nullptr, 2);
    KxMessageBox(FormatString("一共汇总了%d个子单位的报表！", added), MB_OK | MB_ICONINFORMATION);
    return true;
}
