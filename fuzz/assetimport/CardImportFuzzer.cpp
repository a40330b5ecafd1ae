// Feeds arbitrary bytes to the import of asset cards as the contents of a text file: the file
// is read, its first row taken as headings (else the columns in caption order), and every
// further row goes through the card's check pass and its insert with the opening balance
// into a scratch book. Any crash, hang or sanitizer report is a fault; a card is never left
// without its opening balance, nor an opening balance without its card.
//
//   build-fuzz/fuzz/assetimport/fuzz_card_import fuzz/assetimport/corpus
//   build/tests/fuzz/replay_card_import fuzz/assetimport/corpus

#include "../FuzzYesPrompt.h"
#include "Gd.h"
#include "GdBis.h"
#include "GdBusinessRecord.h"
#include "GdFun.h"
#include "GdLb.h"
#include "GdUs.h"
#include "ImageStore.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxTabState.h"
#include "KxTextImport.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QStringList kCaptions = {"名称", "规格型号", "内部类别", "启用(取得)日期", "单位", "工作量单位", "取得方式",
                               "使用部门", "用途", "使用状态", "数量", "使用年限", "折旧月数", "原值", "累计折旧",
                               "残值率(％)", "备注"};
const QList<int> kIds = {2001, 2002, 2006, 2008, 2009, 2010, 2080, 2081, 2082, 2083, 1080, 80, 81, 1081, 1082, 1084, 2011};

struct Scratch
{
    QTemporaryDir dir;
    CKxDatabase book{0};
    CKxTabState state;
    CYesPrompt prompt;
    bool ready = false;

    Scratch()
    {
        SetKxPromptService(&prompt);
        SetKxTabState(&state);
        state.SetRightsText(QStringLiteral("2109 2110"));
        KxContext().SetOperator(QStringLiteral("101"), QString());
        GetAppEnvironment().m_nPY = 2004;
        ready = book.CreateDatabase(dir.filePath(QStringLiteral("book.db"))) && book.CreateLockTable() &&
                CSysCsParam::EnsureTables(&book) && CreateGdBkTable(&book, 0) && CreateGdBkTable(&book, 1) &&
                CGd().CreateTable(&book, 0) && CGdLb().CreateTable(&book, 0) && CGdUs().CreateTable(&book, 0) &&
                CGdBis(0).CreateTable(&book, 0) && CGdFun().CreateTable(&book, 0) &&
                CImageStore::CreateTable(&book, 21);
        for (const char* sql : {"Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('01','房屋','','','0')",
                                "Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('03','车辆','','','1')",
                                "Insert Into GDUS(KNO,NA,NT,ZJ) Values('01','使用中','','1')",
                                "Insert Into GDBIS(KNO,NA,NT) Values('01','购入','')",
                                "Insert Into GDFUN(KNO,NA,NT) Values('1','生产','')",
                                "Create Table GdDep(KNO Char(20),NA Char(100),FNO Char(20))",
                                "Insert Into GdDep(KNO,NA,FNO) Values('D1','一车间','')",
                                "Create Table OPR(OPNO Char(3),NA Char(8),PSD Char(10))",
                                "Insert Into OPR(OPNO,NA,PSD) Values('101','管理员','')"})
            ready = ready && book.Execute(QString::fromUtf8(sql));
        // The cards' unit 01, a leaf unit of the book and the current one.
        ready = ready && CKxDw().CreateTable(&book, 0) &&
                book.Execute(QStringLiteral("Insert Into KXDW(KNO,NA) Values('01','总部')")) &&
                CKxDw().SelectRecords(&book, 0, QString(), QString(), &state.Units()) == 1;
        KxContext().SetUnitCode(QStringLiteral("01"));
        KxContext().SetDatabase(&book);
    }
};

// Cards without their opening balance and opening balances without their card.
int Orphans(CKxDatabase& db)
{
    return db.QueryInt(QStringLiteral("Select Count(*) From Gd Where Not Exists(Select * From GdBk0 "
                                      "Where GdBk0.HDO=Gd.HDO And GdBk0.KNO=Gd.KNO And GdBk0.YW='0')")) +
           db.QueryInt(QStringLiteral("Select Count(*) From GdBk0 Where Not Exists(Select * From Gd "
                                      "Where Gd.HDO=GdBk0.HDO And Gd.KNO=GdBk0.KNO)"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    if (!scratch.ready)
        abort();
    for (const char* table : {"Gd", "GdBk0", "GdBk1"})
        if (!scratch.book.Execute(QStringLiteral("Delete From ") + QLatin1String(table)))
            abort();
    const QString path = scratch.dir.filePath(QStringLiteral("cards.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CKxTextImport import;
    import.m_captions = kCaptions;
    import.m_ids = kIds;
    import.m_required = QList<int>(kCaptions.size(), 0);
    if (!import.ReadFile(path))
        return 0;
    if (!import.CheckMapping(import.m_rows.first())) {
        import.m_mapping.clear();
        for (int i = 0; i < kCaptions.size(); ++i)
            import.m_mapping.append(i < import.m_columns ? i : -1);
    }
    for (int r = 1; r < import.m_rows.size() && r < 64; ++r) {
        CGd card;
        card.UnitValue() = QStringLiteral("01");
        card.CodeValue() = QString::number(r);
        const QStringList& fields = import.m_rows.at(r);
        if (!card.SetImportedValues(&scratch.book, 0, r, kCaptions, kIds, import.m_mapping, fields, nullptr, 0))
            continue;
        if (card.SaveContext())
            abort(); // the check pass leaves nothing attached
        (void)card.ImportRows(&scratch.book, 0, r, true, kCaptions, kIds, import.m_mapping, fields, nullptr, 0);
    }
    if (Orphans(scratch.book) != 0)
        abort();
    return 0;
}
