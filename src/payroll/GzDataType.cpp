/*
 * Describes the payroll module to the surrounding program, which asks it for templates, rights,
 * tree entries and table names. Two constant tables drive much of it: one lists the templates to
 * register, the other places the report sheets in their folders of the function tree. The keys
 * given out when the tree is built are the ones tested when an entry is run, so both places must
 * change together. Dialogs are reached through one runner shared by the whole process, and the
 * payroll work itself is passed on to helper functions.
 */
#include "GzDataType.h"

#include "CopyDatabaseTable.h"
#include "GzBook.h"
#include "GzFormula.h"
#include "GzLegacy.h"
#include "GzVoucher.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxPrompt.h"
#include "KxTemplateMakers.h"
#include "PrintSettings.h"
#include "SystemModule.h"

#include <utility>

namespace {

// Empty until SetEntryRunner installs a function; RunEntry then does nothing for the dialog
// entries.
std::function<bool(int)> g_entryRunner;

// Template, form number.
constexpr std::pair<int, int> kTemplates[] = {
    {145, 0}, {173, 0}, {146, 0}, {147, 0}, {148, 0}, {170, 0}, {171, 0}, {172, 0}, {174, 0}, {175, 0},
    {176, 0}, {177, 0}, {178, 0}, {179, 0}, {180, 0}, {181, 0}, {182, 0}, {183, 0}, {184, 1},
};

// The sheet kinds (columns) of the four groups of the report folders, with their icons; 0: the
// group has no such kind.
struct SheetKind
{
    int templateNumber;
    int icon;
};
// The row picks the folder and the column picks the caption, so moving an entry also renames it:
// 173, 170, 179 and 175 all stand in column 0 and share one sheet title.
constexpr SheetKind kSheetKinds[4][5] = {
    {{173, 532}, {147, 543}, {148, 542}, {174, 547}, {184, 602}},
    {{170, 542}, {0, 0}, {171, 530}, {0, 0}, {0, 0}},
    {{179, 522}, {180, 537}, {182, 523}, {183, 315}, {0, 0}},
    {{175, 564}, {176, 529}, {177, 558}, {178, 568}, {0, 0}},
};

} // namespace

CGzDataType::CGzDataType()
{
    m_nType = 6;
    m_strName = QStringLiteral("工资");
    m_nResourceId = 312;
}

// Handing back the old runner lets a caller put it back afterwards.
std::function<bool(int)> CGzDataType::SetEntryRunner(std::function<bool(int)> runner)
{
    return std::exchange(g_entryRunner, std::move(runner));
}

QList<int> CGzDataType::TemplateNumbers()
{
    QList<int> numbers;
    for (const auto& t : kTemplates)
        numbers.append(t.first);
    return numbers;
}

// The second number of each pair ends up in the template's m_nFlag; 184 is the one template
// registered with 1. Ownership of the new template passes to AddDocTemplate.
void CGzDataType::RegisterTemplates()
{
    m_nType = 6;
    m_strName = QStringLiteral("工资");
    m_nResourceId = 312;
    for (const auto& [number, form] : kTemplates) {
        // The documents and frames come with the payroll windows, installed by template number.
        auto docTemplate = std::make_unique<CKxDocTemplate>(312, KxInstalledDocumentMaker(number),
                                                            KxInstalledFrameMaker(number), number, false);
        docTemplate->m_nFlag = form;
        AddDocTemplate(std::move(docTemplate));
    }
}

bool CGzDataType::CreateTables(CKxDatabase* db)
{
    return UpgradeGzTables(db);
}

// The steps run in order and the first failure ends them. The print tables have to exist before
// the defaults of the four forms can be saved into them.
bool CGzDataType::AddFormulaVariables(CKxDatabase* db, int number)
{
    if (!CFormDataType::AddFormulaVariables(db, number))
        return false;
    if (!CPrintSettings::EnsurePageSetTable(db) || !CPrintSettings::EnsureFontTable(db)
        || !CPrintSettings::EnsureFieldWidthTable(db))
        return false;
    for (int form : {145, 146, 147, 148}) {
        CPrintSettings settings;
        SetDefaultPrintSettings(form, QStringLiteral("0"), &settings);
        if (!settings.Save(db, form, QStringLiteral("0")))
            return false;
    }
    return true;
}

// The two lists are parallel, so a code and its name must be added together.
void CGzDataType::GetFunctionRights(QStringList& codes, QStringList& names)
{
    static const std::pair<const char*, const char16_t*> rights[] = {
        {"01", u"工资项目"},   {"11", u"工资表样式"}, {"02", u"工资部门"},   {"15", u"工资代发机构"},
        {"03", u"员工名单"},   {"05", u"工资表查询"}, {"04", u"工资表编辑"}, {"13", u"工资条"},
        {"25", u"未发工资情况表"}, {"12", u"会计连接"},
    };
    for (const auto& [code, name] : rights) {
        codes.append(QString::fromLatin1(code));
        names.append(QString::fromUtf16(name));
    }
}

// These numbers are not the right codes turned into integers: 工资项目 is 0 here but "01" as a right,
// and 员工名单 is 2 against "03", while 工资条 is 13 in both.
void CGzDataType::GetLogOperations(QList<int>& numbers, QStringList& names)
{
    static const std::pair<int, const char16_t*> operations[] = {
        {0, u"工资项目"}, {11, u"工资表样式"}, {1, u"工资部门"}, {15, u"工资代发机构"},
        {2, u"员工名单"}, {4, u"工资数据维护"}, {13, u"工资条"}, {12, u"会计连接"},
    };
    for (const auto& [number, name] : operations) {
        numbers.append(number);
        names.append(QString::fromUtf16(name));
    }
}

void CGzDataType::AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions,
                                    QStringList& serverConditions)
{
    // Adds one entry to all five lists at once, because callers match them by position.
    const auto row = [&](const char* t, const char* column, const QString& caption) {
        tables.append(QString::fromLatin1(t));
        columns.append(QString::fromLatin1(column));
        captions.append(caption);
        fileConditions.append(QString());
        serverConditions.append(QString());
    };
    const QString book = QStringLiteral("工资表");
    // The units' table is matched as spelled; the payroll tables whatever their case.
    if (table == QStringLiteral("KXDW")) {
        row("GzDep", "HDO", QStringLiteral("1工资部门表"));
        row("GzBook", "HDO", QStringLiteral("1工资表"));
    }
    const QString upper = table.toUpper();
    if (upper == QStringLiteral("GZXM"))
        row("GzXmcs", "XM", QStringLiteral("工资表样式"));
    if (upper == QStringLiteral("GZXMC"))
        row("GzXmcs", "KNO", QStringLiteral("工资表样式"));
    if (upper == QStringLiteral("GZEMPL"))
        row("GzBook", "KNO", book);
    if (upper == QStringLiteral("GZDEP"))
        row("GzBook", "DW", book);
    if (upper == QStringLiteral("GZXM"))
        row("GzBook", "XM", book);
    if (upper == QStringLiteral("GZXMC"))
        row("GzBook", "XMC", book);
    if (upper == QStringLiteral("GZPAY"))
        row("GzBook", "BANK", book);
    if (upper == QStringLiteral("GZEMPL"))
        row("GzImage", "KNO", QStringLiteral("员工照片"));
    // The payroll links in ToZw that hold codes of the table, so that linked codes are guarded
    // like any other use.
    for (int kind = 600; kind <= 603; ++kind) {
        // The link sets fill four of the five lists. The loop below brings serverConditions to the
        // same length by copying the file condition at the same position: with 2 entries there and
        // 3 tables, entry 2 is copied.
        MakeGzLinkSet(kind).AddWhereUsedEntries(table, tables, columns, captions, fileConditions);
        while (serverConditions.size() < tables.size())
            serverConditions.append(fileConditions.value(serverConditions.size()));
    }
}

// Forms not named in the switch keep the settings they came with, among them 173, 175 and 181. The
// first group falls through, so it gets Portrait 0 and the page values; 179 and 180 get the page
// values alone.
void CGzDataType::SetDefaultPrintSettings(int form, const QString&, CPrintSettings* settings)
{
    if (!settings)
        return;
    switch (form) {
    case 145: case 146: case 147: case 148: case 170: case 171: case 172: case 174: case 177: case 178:
        settings->Portrait = 0;
        [[fallthrough]];
    case 179: case 180:
        settings->PageWidth = 2100;
        settings->PageLength = 2970;
        settings->PageRow = 22;
        settings->PageBottom = 150;
        settings->Fonts[2].lfHeight = -12;
        break;
    default:
        break;
    }
}

void CGzDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    numbers.append(0);
    captions.append(QStringLiteral("工资信息"));
    tables.append(QStringLiteral("GzXm GzXmc GzXmcs GzDep GzPay GzEmpl"));
}

// Group 0 is the one group GetTableGroups offers, so other numbers succeed without work. The book
// is carried over after the five code tables, and a failed copy ends the run before it.
bool CGzDataType::CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (group != 0)
        return true;
    for (const char* table : {"GzXm", "GzXmc", "GzXmcs", "GzDep", "GzPay"}) {
        if (!CopyDatabaseTable(source, target, QString::fromLatin1(table), QString(), QString(), message))
            return false;
    }
    return CarryGzBookIntoNewYear(source, target, message);
}

int CGzDataType::CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments,
                                     QString& result, int& type)
{
    return CallGzFormulaFunction(calc, name, arguments, result, type);
}

// Other requests, and a database that is not open, are answered TRUE without a query. The month is
// matched by prefix: "202403" becomes "202403%". The answer text is written only when counting
// failed.
bool CGzDataType::HandleRequest(int request, const QString& text, QString* answer, const QString&)
{
    if (request != 13)
        return true;
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return true;
    bool ok = true;
    const int rows = db->QueryInt(QStringLiteral("Select Count(*) From GzBook Where T Like ?"), QString(),
                                  {text.left(6) + QLatin1Char('%')}, &ok);
    if (!ok) {
        // What could not be counted is not a month without business.
        if (answer)
            *answer = db->LastError();
        return false;
    }
    return rows == 0;
}

QString CGzDataType::GetDataTables()
{
    return QStringLiteral("GzBook GzXm GzXmc GzXmcs GzDep");
}

void CGzDataType::AddEntries()
{
    const int B = kBase;
    // Sheets are entered with their template and form number. Folders and dialogs get template -1
    // and their own key in place of the form.
    const auto add = [&](int key, int templateNumber, int parent, bool doc, const QString& name, const char* right,
                         int icon, int form = 0) {
        AddFormEntry(key, doc ? templateNumber : -1, parent, doc, doc ? form : key, name, QString(), true,
                     QString::fromLatin1(right), icon, false);
    };
    add(B, 0, 0, false, QStringLiteral("设置"), "", 0);
    add(B + 1, 0, B, false, QStringLiteral("薪酬所得税税率"), "", 566);
    add(B + 2, 0, B, false, QStringLiteral("工资项目"), "01", 516);
    add(B + 3, 0, B, false, QStringLiteral("工资表样式"), "11", 527);
    add(B + 4, 0, B, false, QStringLiteral("工资部门"), "02", 511);
    add(B + 5, 0, B, false, QStringLiteral("工资代发机构"), "15", 554);
    add(B + 6, 0, B, false, QStringLiteral("员工名单"), "03", 551);
    add(146, 146, B, true, QStringLiteral("会计连接"), "", 565);
    add(145, 145, 0, true, QStringLiteral("工资表编辑"), "05", 505);
    add(B + 7, 0, 0, false, QStringLiteral("工资数据维护"), "05", 555);
    // The folders take the keys kBase+10, +20, +30 and +40, clear of the dialog keys kBase+1 to
    // kBase+7. Sheets are keyed by their template number, and a zero in the table leaves a gap.
    for (int g = 0; g < 4; ++g) {
        const int folder = B + 10 * (g + 1);
        add(folder, 0, 0, false, GetGzSheetTitle(g, true), "", 0);
        for (int k = 0; k < 5; ++k) {
            const SheetKind& kind = kSheetKinds[g][k];
            if (kind.templateNumber)
                add(kind.templateNumber, kind.templateNumber, folder, true, GetGzSheetTitle(k, false), "05",
                    kind.icon, kind.templateNumber == 184 ? 1 : 0);
        }
    }
    add(172, 172, 0, true, QStringLiteral("工资条"), "13", 526);
    add(181, 181, 0, true, QStringLiteral("未发工资情况表"), "25", 531);
    add(10623, 0, 0, false, QStringLiteral("生成会计凭证"), "", 536);
}

// Acts on the dialog keys alone; folders and sheets fall through without effect. The tax rate
// entry goes to the shell as a command and is allowed while a document is open. The others need
// every document closed, and the runner's result is not used.
void CGzDataType::RunEntry(int key, int templateNumber)
{
    Q_UNUSED(templateNumber);
    const int B = kBase;
    if (key == B + 1) {
        KxSystemShell().SendCommand(43039);
        return;
    }
    if (!(key >= B + 2 && key <= B + 7) && key != 10623)
        return;
    if (KxSystemShell().HasOpenDocument()) {
        KxError(QStringLiteral("请关闭当前打开的文档，再执行此功能！"));
        return;
    }
    if (g_entryRunner)
        g_entryRunner(key);
}
