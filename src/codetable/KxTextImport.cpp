/*
 * Loads a tab-separated text file into a code table, placing its rows below the position held by
 * the working record. The file is parsed into equal-length rows, the user's headings are turned
 * into a caption-to-column mapping, and the import then builds one code per row, either from the
 * file or by counting up. Checks and a trial conversion of the rows come before the confirmation;
 * backup, locking, deletes, moves and inserts follow it. With codes from the file, existing
 * records that are in use wait below a temporary all-zero code and go back where the names match.
 * The captions must be filled before the mapping is checked, and both must be done before the
 * import.
 */
#include "KxTextImport.h"

#include "KxCodeList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTab.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "TextFile.h"

#include <QFileInfo>

#include <memory>

// ----- Rows into records -----------------------------------------------------------------

bool CKxTab::SetColumnText(CKxDatabase*, int, int, const QString& caption, int id, const QString& text, void*)
{
    // The thousands of an id give the value group, so an id of 2004 belongs to group 2. Groups
    // without a case in the switch below store nothing.
    const int group = id / 1000;
    // Integers and choices must consist of digits, while other numeric columns may hold number
    // text. Empty cells skip the refusal and go on to the conversion.
    const bool numeric = group == KX_INT || group == KX_CHOICE ? IsDigitsOnly(text) : IsNumberText(text);
    if (group <= KX_CHOICE && group != KX_TEXT && !text.isEmpty() && !numeric) {
        KxMessageBox(QStringLiteral("%1中“%2”不是数值型！").arg(caption, text), MB_OK | MB_ICONERROR);
        return false;
    }
    switch (group) {
    case KX_INT:
        IntValue(id) = int(TextToLong(text));
        break;
    case KX_NUM:
        NumValue(id) = TextToDouble(text);
        break;
    case KX_TEXT:
        // Column sizes count GBK bytes, and a Chinese character takes two. Cutting three of them
        // to a size of 5 would split the third, so the half left over is dropped and two remain.
        TextValue(id) = DropPartialDbcsChar(GbkLeft(text, GetColumnSize(id)));
        break;
    case KX_CHOICE:
        Group3Value(id) = int(TextToLong(text));
        break;
    default:
        break;
    }
    return true;
}

bool CKxTab::SetImportedValues(CKxDatabase* db, int variant, int row, const QStringList& captions,
                               const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                               void* extra, int)
{
    // The code column is skipped in the loop because the import has already set the full code,
    // position included; the file's cell holds just the part after the position and would
    // overwrite it.
    const int codeId = FindColumn(GetCodeColumn());
    for (int i = 0; i < captions.size(); ++i) {
        // Captions, ids and mapping run in parallel by caption index, and the mapping gives the
        // file column, with -1 for a caption that has none. Such fields keep the value the record
        // already had.
        const int column = mapping.value(i, -1);
        if (column < 0 || ids.value(i) == codeId)
            continue;
        if (!SetColumnText(db, variant, row, captions.at(i), ids.value(i), fields.value(column), extra))
            return false;
    }
    return true;
}

bool CKxTab::ImportRows(CKxDatabase* db, int variant, int row, bool, const QStringList& captions,
                        const QList<int>& ids, const QList<int>& mapping, const QStringList& fields, void* extra,
                        int option)
{
    // The caller sets code and parent beforehand. A cell that cannot be converted ends the row
    // before the insert, and an insert counts as done when it reports exactly one record.
    if (!SetImportedValues(db, variant, row, captions, ids, mapping, fields, extra, option))
        return false;
    return DoInsert(db, variant, nullptr) == 1;
}

// ----- The file and its mapping ----------------------------------------------------------

namespace {

void ImportError(const QString& text)
{
    KxMessageBox(text, MB_OK | MB_ICONERROR);
}

} // namespace

bool CKxTextImport::FillCaptions(CKxDatabase* db, CKxTab& working, int variant, int option)
{
    m_captions.clear();
    m_ids.clear();
    m_required.clear();
    working.CollectNames(db, variant, m_captions, m_ids, m_required, option);
    // Each caption starts without a column. A table that yields no captions makes the method
    // return false, since nothing could be mapped.
    m_mapping = QList<int>(m_captions.size(), -1);
    return !m_captions.isEmpty();
}

bool CKxTextImport::ReadFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        ImportError(QStringLiteral("资源文件：“%1”不存在！").arg(path));
        return false;
    }
    CTextFile file;
    if (!file.Open(path, CTextFile::modeRead)) {
        ImportError(QStringLiteral("打开资源文件：“%1”失败！").arg(path));
        return false;
    }
    // Remembered once the file is open, because the log entry written after the import names the
    // source.
    m_sourcePath = path;
    const QString text = file.ReadAll();
    file.Close();
    return ParseText(text);
}

bool CKxTextImport::ParseText(const QString& text)
{
    // Old rows are dropped first and new ones are stored after the whole text has passed, so a
    // refused file leaves no rows behind.
    m_rows.clear();
    m_columns = 0;
    QString all = text;
    // A CR LF pair becomes two line feeds; the empty line between them is skipped below, so
    // Windows, Unix and old Mac line ends all work.
    all.replace(u'\r', u'\n');
    QList<QStringList> rows;
    int columns = 0;
    for (const QString& raw : all.split(u'\n')) {
        // Trimming is limited to spaces here because tabs at the ends stand for empty cells. A
        // line with two texts and a closing tab still counts three fields.
        const QString line = TrimChars(raw, QStringLiteral(" "));
        if (line.isEmpty())
            continue;
        QStringList fields = line.split(u'\t');
        // The first line that is not blank fixes the number of columns, and a later line with
        // another count refuses the whole file.
        if (columns == 0) {
            columns = int(fields.size());
        } else if (fields.size() != columns) {
            ImportError(QStringLiteral("资源文件中以下行的字段数不正确！\n%1").arg(line));
            return false;
        }
        for (QString& f : fields)
            f = TrimChars(f, QStringLiteral(" \n\t\r\n"));
        rows.append(fields);
    }
    if (columns == 0 || rows.isEmpty()) {
        ImportError(QStringLiteral("资源文件是空文档！"));
        return false;
    }
    m_rows = rows;
    m_columns = columns;
    return true;
}

bool CKxTextImport::IsDigitColumn(int column) const
{
    // Empty cells do not count against the column, so a wholly empty column also passes as digits.
    for (const QStringList& row : m_rows) {
        const QString cell = row.value(column);
        if (!cell.isEmpty() && !IsDigitsOnly(cell))
            return false;
    }
    return true;
}

bool CKxTextImport::HasEmptyCell(int column) const
{
    for (const QStringList& row : m_rows) {
        if (row.value(column).isEmpty())
            return true;
    }
    return false;
}

QStringList CKxTextImport::DefaultHeadings() const
{
    // A first column of digits is taken for the first caption. Otherwise the headings start one
    // caption later: with captions A, B, C and names in column 0, that column gets B. Columns
    // beyond the last caption get an empty heading, which the mapping check treats as not chosen.
    const int shift = IsDigitColumn(0) ? 0 : 1;
    QStringList headings;
    for (int i = 0; i < m_columns; ++i)
        headings.append(m_captions.value(i + shift));
    return headings;
}

bool CKxTextImport::CheckMapping(const QStringList& headings)
{
    // The mapping is rebuilt from scratch, indexed by caption with the file column as value.
    // Captions A, B, C and headings B, empty, A give 2, 0, -1.
    m_mapping = QList<int>(m_captions.size(), -1);
    bool unmapped = false;
    for (int i = 0; i < m_columns; ++i) {
        const QString text = headings.value(i);
        if (text.isEmpty()) {
            unmapped = true;
            continue;
        }
        const int caption = int(m_captions.indexOf(text));
        if (caption < 0) {
            ImportError(QStringLiteral("“%1”不是所需的栏！").arg(text));
            return false;
        }
        // One caption can take one column; a second heading with the same text is refused instead
        // of replacing the first.
        if (m_mapping.at(caption) >= 0) {
            ImportError(QStringLiteral("“%1”被重复选择！").arg(text));
            return false;
        }
        m_mapping[caption] = i;
    }
    if (m_mapping.count(-1) == m_mapping.size()) {
        ImportError(QStringLiteral("未选择栏！"));
        return false;
    }
    // Required captions need a column, and that column may not have an empty cell in any row.
    for (int c = 0; c < m_captions.size(); ++c) {
        if (!m_required.value(c))
            continue;
        if (m_mapping.at(c) < 0) {
            ImportError(QStringLiteral("未选择“%1”栏！").arg(m_captions.at(c)));
            return false;
        }
        if (HasEmptyCell(m_mapping.at(c))) {
            ImportError(QStringLiteral("“%1”栏中有空值！").arg(m_captions.at(c)));
            return false;
        }
    }
    // Asked last, so the user is not questioned about skipped columns when the mapping is going to
    // be refused anyway.
    if (unmapped && KxMessageBox(QStringLiteral("有未选择栏，继续吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    return true;
}

QStringList CKxTextImport::ComputeParents(const QStringList& codes)
{
    QStringList parents;
    for (int i = 0; i < codes.size(); ++i)
        parents.append(QString());
    // Each code marks the unbroken run of following codes that begin with it, and a later, longer
    // prefix overwrites an earlier one, so the nearest parent wins. Codes 01, 0101, 010101, 02
    // give empty, 01, 0101, empty. This needs every parent directly ahead of its branch; a code in
    // between that does not share the prefix ends the run.
    for (int k = 0; k < codes.size(); ++k) {
        for (int i = k + 1; i < codes.size() && codes.at(i).startsWith(codes.at(k)); ++i)
            parents[i] = codes.at(k);
    }
    return parents;
}

// ----- The import ------------------------------------------------------------------------

bool CKxTextImport::Import(CKxDatabase* db, CKxTab& working, int variant, int option,
                           const std::function<bool()>& backup)
{
    // Both counters belong to one run: rows that were not inserted, and existing records that
    // could not be deleted or moved.
    m_failed = 0;
    m_unsettled = 0;
    // Shows the message with its placeholders expanded for the table and returns false, so that
    // callers can return its result directly. An empty text stops without a message.
    const auto stop = [&](const QString& text) {
        if (!text.isEmpty())
            ImportError(working.ExpandTemplateText(variant, text));
        return false;
    };
    const int codeId = working.FindColumn(working.GetCodeColumn());
    const int parentId = working.FindColumn(working.GetParentColumn());
    const int nameId = working.FindColumn(working.GetNameColumn());
    const int unitId = working.FindColumn(QStringLiteral("HDO"));
    const int flags = working.GetCodeFlags();
    if (codeId < 0 || nameId < 0)
        return false;
    QString refusal;
    if (!working.MayChangeTable(variant, &refusal))
        return stop(refusal);
    // A table without a parent column is flat: the position stays empty and codes from the file
    // are not used.
    const bool hasParent = parentId >= 0;
    const QString position = hasParent ? working.ParentValue() : QString();
    if (hasParent && position.isEmpty() && working.HasClassLevel(variant))
        return stop(QStringLiteral("在一级大类处，不能导入##rds@！"));

    QString currentUnit = GetCurrentUnitCode();
    working.SuggestNextCode(db, variant, &currentUnit);
    // The proposal keeps the part after the position, so 100105 below 1001 leaves 05. Its length
    // later serves as the minimum width and as the expected width for fixed-width codes.
    const QString proposal = working.CodeValue().mid(position.size());

    const std::unique_ptr<CKxTab> parent(working.CreateObject());
    parent->CopyKeyValues(working);
    if (unitId >= 0)
        parent->UnitValue() = currentUnit;
    bool parentLoaded = false;
    if (hasParent && !position.isEmpty()) {
        parent->CodeValue() = position;
        if (parent->SelectWhere(db, variant, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
            return stop(QStringLiteral("##father@不存在！"));
        parentLoaded = true;
    }
    QString message;
    if (!working.CheckInsertPosition(db, variant, *parent, &message))
        return stop(message);
    // The working record is reused for queries, trial values and writes from here on. This copy is
    // what it is reset to between steps; without the reset, values of one record would leak into
    // the next.
    const std::unique_ptr<CKxTab> start(working.Clone());

    if (parentLoaded) {
        const QString parentUnit = parent->UnitValue();
        QString captions;
        // A parent without descendants is still a leaf and may be used elsewhere. It must not gain
        // children while in use, so a use count above zero stops the import, and a negative count
        // stops it with the text the count supplied.
        if (parent->CountByKey(db, variant, position, CKxTab::MATCH_DESCENDANTS, &parentUnit, 1) == 0) {
            parent->CodeValue() = position;
            const int used = parent->CountCodeUse(db, variant, &captions);
            if (used < 0)
                return stop(captions);
            if (used > 0)
                return stop(QStringLiteral("##father@：“(%1)%2”已在下列表中被使用：\n%3")
                                .arg(position, parent->NameValue(), captions));
        }
    }
    working.CopyValuesFrom(*start);

    const int rows = int(m_rows.size());
    const int codeCaption = int(m_ids.indexOf(codeId));
    const bool fileCodes = hasParent && codeCaption >= 0 && m_mapping.value(codeCaption, -1) >= 0;
    QStringList codes;
    if (fileCodes) {
        for (const QStringList& row : m_rows)
            codes.append(row.value(m_mapping.at(codeCaption)));
    } else {
        long long n = proposal.toLongLong();
        // Zero is not a valid first number unless the table allows it. The replacement moves on to
        // the next width: 00 becomes 99, plus one gives 100. An empty proposal gives 1.
        if (!(flags & CKxTab::CODE_FROM_ZERO) && n == 0)
            n = QString(proposal).replace(u'0', u'9').toLongLong() + 1;
        // The width fits the last number, so all generated codes are equally long. Starting at 98
        // with four rows gives 098, 099, 100, 101.
        const int width = qMax(int(proposal.size()), int(QString::number(n + rows - 1).size()));
        for (int i = 0; i < rows; ++i)
            codes.append(QString::number(n + i).rightJustified(width, u'0'));
    }
    // Checking the first code against the proposal is enough for generated codes, as they share
    // one width. The message tells a wrong length in the file from a number range that has run
    // out.
    if ((flags & CKxTab::CODE_FIXED_WIDTH) && codes.value(0).size() != proposal.size())
        return stop(QStringLiteral("##rds@的##code@%1！").arg(fileCodes ? u"长度不符" : u"容量不足"));
    if (!CheckCodeList(codes))
        return false;

    CKxTabArray children;
    working.ParentValue() = position;
    working.SelectWhere(db, variant, &children, true, CKxTab::MATCH_KEY, nullptr, 0);
    // The all-zero number is reserved for the record that holds used records during the import, so
    // neither the first existing child nor the first imported code may have it.
    if (!children.IsEmpty() && children[0].CodeValue().mid(position.size()).toLongLong() == 0)
        return stop(QStringLiteral("当前位置##rds@“(%1)%2”的末级序数不能为零！")
                        .arg(children[0].CodeValue(), children[0].NameValue()));
    working.CopyValuesFrom(*start);
    if (codes.value(0).toLongLong() == 0)
        return stop(QStringLiteral("导入文件中，第一个##rds@“%1”的##code@不能为零！").arg(codes.value(0)));

    // A trial run over all rows, with nothing inserted. A cell that cannot be converted stops the
    // import here, before the user is asked and before existing records are deleted.
    for (int i = 0; i < rows; ++i) {
        if (!working.SetImportedValues(db, variant, i, m_captions, m_ids, m_mapping, m_rows.at(i), nullptr, option))
            return false;
    }
    working.CopyValuesFrom(*start);

    // The holding code is the position followed by as many zeros as the first code has characters:
    // position 1001 and first code 01 give 100100.
    const QString holder = position + QString(codes.value(0).size(), u'0');
    QString question;
    if (fileCodes) {
        question = QStringLiteral("导入##rds@时，使用文件件中提供的##code@。")
                   + QStringLiteral("导入前先删除当前位置下的所有##rds@，若有##rds@被使用，将它移至")
                   + QStringLiteral("##rds@：“%1”下面！").arg(holder)
                   + QStringLiteral("导入##rds@前，系统会自动备份数据。导入完毕后，")
                   + QStringLiteral("系统会逐一在导入的##rds@根据##code@中寻找移走的已使用##rds@,")
                   + QStringLiteral("若找到则移回，若找不到，请用户用手工处理！\n") + QStringLiteral("真的要导入##rds@吗？");
    } else {
        question = QStringLiteral("导入##rds@时，不使用文件件中提供的##code@，系统将重新自动编制##code@。")
                   + QStringLiteral("导入##rds@前，系统会自动备份数据。") + QStringLiteral("真的要导入##rds@吗？");
    }
    if (KxMessageBox(working.ExpandTemplateText(variant, question), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    // The backup runs after the confirmation and before the first delete. A missing callback skips
    // it, while a failing one stops the import.
    if (backup && !backup())
        return stop(QStringLiteral("强制备份数据失败！"));
    if (working.NeedsExclusiveUse(variant) && !db->CheckExclusive(true))
        return false;
    // The exclusive check kept the data file for this connection alone; it is shared again
    // afterwards, and a file that cannot be opened again is said at once.
    const auto share = [&] {
        if (working.NeedsExclusiveUse(variant) && !db->IsServer() && !db->Reopen())
            ImportError(QStringLiteral("重新打开数据文件失败！") + db->LastError());
    };
    if (!db->LockExclusiveWrite(working.GetTableName(variant), QStringLiteral("载入%1").arg(working.GetCaption(variant)))) {
        share();
        return false;
    }
    const CKxBusyCursor busy;
    const std::unique_ptr<CKxTab> scratch(working.CreateObject());
    QString uses;

    if (fileCodes) {
        // Unused records at the position go; used ones wait below the holding record.
        CKxTabArray below;
        working.CopyValuesFrom(*start);
        working.ParentValue() = position;
        working.SelectWhere(db, variant, &below, true, CKxTab::MATCH_BRANCH, nullptr, 0);
        // A record whose use could not be counted stays, as a used one does.
        for (const CKxTab& record : below) {
            working.CopyValuesFrom(record);
            if (working.CountCodeUse(db, variant, &uses) == 0 && working.DoDelete(db, variant, nullptr) != 1)
                ++m_unsettled;
        }
        // Read again after the deletes, so the list now has the direct children that were kept. If
        // there are none, no holding record is needed.
        children.RemoveAll();
        working.CopyValuesFrom(*start);
        working.ParentValue() = position;
        working.SelectWhere(db, variant, &children, true, CKxTab::MATCH_KEY, nullptr, 0);
        if (!children.IsEmpty()) {
            working.CopyValuesFrom(*start);
            working.CodeValue() = holder;
            working.NameValue() = QStringLiteral("已被使用的科目");
            if (working.DoInsert(db, variant, nullptr) != 1) {
                // Without the holding record the used ones cannot be put aside: nothing more.
                db->UnlockExclusiveWrite();
                share();
                return stop(QStringLiteral("不能建立##rds@“%1”，导入停止！").arg(holder));
            }
        }
        for (const CKxTab& record : children) {
            if (record.CodeValue() == holder)
                continue;
            // The scratch record keeps the old values, which the modification needs beside the new
            // ones. Below position 1001 with holder 100100, record 100102 becomes 10010002.
            working.CopyValuesFrom(record);
            scratch->CopyValuesFrom(record);
            working.CodeValue() = holder + record.CodeValue().mid(position.size());
            working.ParentValue() = holder;
            if (working.DoModify(db, variant, *scratch, false, nullptr) != 1)
                ++m_unsettled;
        }
    }

    const QStringList parents = ComputeParents(codes);
    QStringList inserted;
    for (int i = 0; i < rows; ++i) {
        working.CopyValuesFrom(*start);
        working.CodeValue() = position + codes.at(i);
        // A row without a parent in the file has an empty entry here and so hangs directly below
        // the position. Generated codes share one width, which makes this the case for all of
        // them.
        if (hasParent)
            working.ParentValue() = position + parents.at(i);
        // A row is a leaf when the next code does not extend its own, which relies on the same
        // order as the parent computation.
        const bool leaf = i + 1 == rows || !codes.at(i + 1).startsWith(codes.at(i));
        // A failed row is counted and the loop goes on, so one bad record does not stop the rest.
        if (working.ImportRows(db, variant, i, leaf, m_captions, m_ids, m_mapping, m_rows.at(i), nullptr, option))
            inserted.append(working.CodeValue());
        else
            ++m_failed;
    }

    if (fileCodes) {
        const int nameCaption = int(m_ids.indexOf(nameId));
        // Used records are found again by name, so without a mapped name column none of them can
        // be moved back.
        const int nameColumn = nameCaption >= 0 ? m_mapping.value(nameCaption, -1) : -1;
        CKxTabArray leaves;
        working.CopyValuesFrom(*start);
        working.LoadByKey(db, variant, holder, &leaves, CKxTab::MATCH_LEAVES, nullptr, 0);
        for (const CKxTab& leafRecord : leaves) {
            working.CopyValuesFrom(*start);
            CKxTabArray chain;
            working.LoadCodeInUnit(db, variant, leafRecord.CodeValue(), &currentUnit, &chain, true, nullptr, true, false,
                                   nullptr);
            QString matched;
            bool all = nameColumn >= 0;
            for (int c = 0; c < chain.GetSize() && all; ++c) {
                const CKxTab& r = chain[c];
                // The holding record and the levels above it have no counterpart among the file's
                // rows, so they are left out of the comparison.
                if (holder.startsWith(r.CodeValue()))
                    continue;
                int length = -1;
                QString found;
                for (int i = 0; i < rows; ++i) {
                    const QString& code = codes.at(i);
                    // After the first match, just codes below the matched one are candidates,
                    // which walks the file's tree one level per chain record.
                    if (!matched.isEmpty() && (code == matched || !code.startsWith(matched)))
                        continue;
                    // The first candidate fixes the code length of the level, so deeper rows are
                    // passed over. With 01 matched and 0101 coming next, the length is 4 and
                    // 010101 is skipped even if its name fits.
                    if (length < 0)
                        length = int(code.size());
                    if (code.size() != length)
                        continue;
                    if (m_rows.at(i).value(nameColumn).compare(r.NameValue(), Qt::CaseInsensitive) == 0) {
                        found = code;
                        break;
                    }
                }
                if (found.isEmpty())
                    all = false;
                matched = found;
            }
            if (!all || matched.isEmpty())
                continue;
            working.CopyValuesFrom(*start);
            working.CodeValue() = position + matched;
            // The row may have failed to insert, so the target is looked up first. The lookup also
            // supplies the parent that the returning record takes over.
            if (working.SelectWhere(db, variant, nullptr, false, CKxTab::MATCH_KEY, nullptr, 0) < 1)
                continue;
            const QString placeParent = working.ParentValue();
            // The target must be a leaf, since it is deleted to make room and its descendants
            // would lose their parent.
            if (working.CountByKey(db, variant, position + matched, CKxTab::MATCH_DESCENDANTS, nullptr, 0) != 0)
                continue;
            working.CodeValue() = position + matched;
            // The imported record has to go first, because the returning one takes over its code.
            // If it is in use, cannot be counted or cannot be deleted, the old record stays below
            // the holder.
            if (working.CountCodeUse(db, variant, &uses) != 0 || working.DoDelete(db, variant, nullptr) != 1)
                continue;
            working.CopyValuesFrom(leafRecord);
            scratch->CopyValuesFrom(leafRecord);
            working.CodeValue() = position + matched;
            working.ParentValue() = placeParent;
            if (working.DoModify(db, variant, *scratch, false, nullptr) != 1)
                ++m_unsettled;
        }
        CKxTabArray branch;
        working.CopyValuesFrom(*start);
        working.LoadByKey(db, variant, holder, &branch, CKxTab::MATCH_BRANCH, nullptr, 0);
        // Clears what is left of the holding branch. Records still in use remain there for the
        // user to sort out by hand.
        for (const CKxTab& record : branch) {
            working.CopyValuesFrom(record);
            if (working.CountCodeUse(db, variant, &uses) == 0 && working.DoDelete(db, variant, nullptr) != 1)
                ++m_unsettled;
        }
    }
    db->UnlockExclusiveWrite();
    share();

    working.CopyValuesFrom(*start);
    // The working record ends with its starting values and, as its code, the full codes of the
    // inserted rows joined by semicolons, such as 100101;100102.
    working.CodeValue() = JoinStringArray(inserted, QStringLiteral(";"));
    const QString note = QStringLiteral("在%1下，从“%2”导入##rds@")
                             .arg(position.isEmpty() ? QStringLiteral("根") : position, m_sourcePath);
    CKxLogTask(working.GetOption(nullptr, 10), working.GetOption(nullptr, 11),
               working.ExpandTemplateText(variant, note));
    if (m_failed > 0)
        ImportError(working.ExpandTemplateText(variant, QStringLiteral("有%1行未能导入！").arg(m_failed)));
    if (m_unsettled > 0)
        ImportError(working.ExpandTemplateText(
            variant, QStringLiteral("有%1##numna@原有##rds@未能删除或移回，请手工处理！").arg(m_unsettled)));
    // True means the import ran to its end, even if rows failed; the counters and messages tell
    // how many. False means it stopped before the first row was inserted.
    return true;
}
