#pragma once
// The surroundings of the report tests: the test's database as the application's with the
// system and report tables, an environment of the year 2026 with the administrator logged in
// and every report right, and scripted answers for the report dialogs.

#include "BbDataType.h"
#include "DbFixture.h"
#include "FormLayer.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxOtherBook.h"
#include "KxTabState.h"
#include "KxTransaction.h"
#include "KxbbData.h"
#include "KxbbDoc.h"
#include "OperatingEnvironment.h"
#include "ReportCatalogue.h"
#include "ReportPrompts.h"
#include "ReportTables.h"
#include "ScriptedPrompt.h"
#include "SystemTables.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The report dialogs of a test: the save dialog gives the entries set here; the password
// check compares with the typed text set here.
class CTestReportPrompts : public IKxReportPrompts
{
public:
    CTestReportPrompts() { m_previous = SetKxReportPrompts(this); }
    ~CTestReportPrompts() override { SetKxReportPrompts(m_previous); }
    bool RunSaveDialog(int mode, int, const QString&, CReportCatalogueEntry& master,
                       CReportCatalogueEntry& sub) override
    {
        modes << mode;
        if (!confirm)
            return false;
        master = saveMaster;
        sub = saveSub;
        return true;
    }
    bool AskPassword(const QString&, const QString& stored, const QString&) override
    {
        ++passwordQuestions;
        if (typed.isEmpty())
            return false;
        return CKxbbData::CheckPassword(stored, typed.takeFirst());
    }
    QString AskSaveReportFile(const QString&) override { return saveFile; }
    bool AskExportFile(QString& path, int& type) override
    {
        if (exportPath.isEmpty())
            return false;
        path = exportPath;
        type = exportType;
        return true;
    }

    bool confirm = true;
    CReportCatalogueEntry saveMaster, saveSub;
    QList<int> modes;
    QStringList typed;
    int passwordQuestions = 0;
    QString saveFile;
    QString exportPath;
    int exportType = 0;

private:
    IKxReportPrompts* m_previous = nullptr;
};

class ReportDbTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        KxDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InitFormLayer();
        InitReportLayer();
        m_env = std::make_unique<COperatingEnvironment>();
        m_env->AttachDatabase(Db());
        m_env->m_strDataName = Params().database;
        m_env->m_nPY = 2026;
        m_env->SetOperatorCode(QStringLiteral("101"));
        m_previousEnv = SetAppEnvironment(m_env.get());
        KxContext().SetOperator(QStringLiteral("101"), QString());
        KxContext().SetUnitCode(QString());
        KxTabState().Clear();
        SetRights(QStringLiteral("0301 0302 0303 0304 0305 0012"));
        // The application's rules on other books have tests of their own: here another book
        // is simply opened read-only.
        m_previousGate = SetKxOtherBookGate(
            [this](const QString& name, int, const QString&, QString*) -> std::unique_ptr<CKxDatabase> {
                auto db = std::make_unique<CKxDatabase>(Kind());
                if (!db->OpenReadOnly(name, ConnectInfo(Params())))
                    return nullptr;
                return db;
            });
        m_gateSet = true;
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        ASSERT_TRUE(CreateOrUpgradeReportTables(Db()));
    }
    void TearDown() override
    {
        for (CKxbbDoc* doc : QList<CKxbbDoc*>(KxOpenReportDocuments()))
            delete doc;
        if (m_gateSet)
            SetKxOtherBookGate(m_previousGate);
        if (m_env) {
            SetAppEnvironment(m_previousEnv);
            m_env.reset();
        }
        KxTabState().Clear();
        KxContext().SetUnitCode(QString());
        KxDbTest::TearDown();
    }
    static void SetRights(const QString& rights) { KxTabState().SetRightsText(rights); }
    COperatingEnvironment& Env() { return *m_env; }
    int Rows(const QString& table, const QString& clause = QString())
    {
        return Db()->CountRecords(table, QString(), clause);
    }
    // A sheet of `rows` × `cols` whose cell (c, r) holds the master text "r,c" as letters.
    static CKxbbData MakeSheet(int rows, int cols, const QString& name = QStringLiteral("资产负债表"))
    {
        CKxbbData s;
        s.sNa = name;
        s.strCaption = name;
        s.nRowNum = rows;
        s.nColNum = cols;
        s.ResizeArrays();
        // The look as a stored default: lines (1, 1) in colour 0.
        for (KxIntPair& colour : s.arrLineColor)
            colour = {0, 0};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                s.arrCellText[s.CellIndex(c, r)] = QStringLiteral("\x01\x01");
        return s;
    }
    // Saves a master report in one transaction.
    void Store(CKxbbData& sheet, int no)
    {
        CKxTransaction tx(Db());
        ASSERT_TRUE(tx.IsActive());
        ASSERT_TRUE(sheet.SaveAllToTables(nullptr, no, QString(), false, Db()));
        ASSERT_TRUE(tx.Commit());
    }
    // Stores sub-report values of one unit: cell (c, r) → value.
    void StoreValues(int no, const QString& subNo, const QString& unit, const QMap<std::pair<int, int>, QString>& values)
    {
        CKxbbData s;
        ASSERT_TRUE(s.LoadFromTables(&unit, no, QString(), false, Db()));
        for (QString& t : s.arrCellText)
            t.clear();
        for (auto it = values.begin(); it != values.end(); ++it)
            s.arrCellText[s.CellIndex(it.key().first, it.key().second)] = it.value();
        s.strCaption = QString::fromUtf8("月");
        CKxTransaction tx(Db());
        ASSERT_TRUE(s.SaveSubValues(&unit, no, subNo, true, Db()));
        ASSERT_TRUE(tx.Commit());
    }

    // Removes the trigger of AddFailingTrigger.
    bool DropFailingTrigger(const QString& table)
    {
        if (Kind() == 0)
            return Db()->ExecuteNative(QStringLiteral("DROP TRIGGER kx_fail_%1").arg(table));
        return Db()->ExecuteNative(QStringLiteral("DROP TRIGGER kx_fail_%1 ON %1").arg(table.toLower()));
    }

    CTestReportPrompts m_prompts;

private:
    std::unique_ptr<COperatingEnvironment> m_env;
    COperatingEnvironment* m_previousEnv = nullptr;
    KxOtherBookGate m_previousGate;
    bool m_gateSet = false;
};
