/*
 * Holds the working state of a book, such as its kind, connection, year, month, operator and
 * SysTab texts, together with the database they are loaded from and saved to. Each environment
 * owns a database object but works on an attached one while there is one; loading and saving use
 * whichever is in force unless the caller passes another. One environment can be installed for the
 * whole application, and GetAppEnvironment returns that one or a plain fallback. Attached
 * databases and installed environments are held as bare pointers, so their owners must keep them
 * alive while they are in use.
 */
#include "OperatingEnvironment.h"

#include "AppVersion.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxGbk.h"
#include "KxNumber.h"
#include "KxPath.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"

namespace {

// Returns a reference so that callers can both read and replace the one shared pointer.
COperatingEnvironment*& InstalledEnvironment()
{
    static COperatingEnvironment* installed = nullptr;
    return installed;
}

// The SysTab text columns as wide as the table keeps them.
constexpr int kNaWidth = 40;
constexpr int kKjWidth = 8;
constexpr int kAnWidth = 10;
constexpr int kJtWidth = 3;
// Also the limit for T13.
constexpr int kT1Width = 8;

} // namespace

COperatingEnvironment::COperatingEnvironment() : m_ownDb(std::make_unique<CKxDatabase>(0))
{
    Reset();
}

COperatingEnvironment::COperatingEnvironment(const COperatingEnvironment& other)
    : m_ownDb(std::make_unique<CKxDatabase>(other.m_nKind))
{
    *this = other;
}

// An attachment is not copied: this environment goes on with the database it had, even when the
// other one works on an attached database.
COperatingEnvironment& COperatingEnvironment::operator=(const COperatingEnvironment& other)
{
    if (this == &other)
        return *this;
    m_strRootDir = other.m_strRootDir;
    m_nKind = other.m_nKind;
    m_connectInfo = other.m_connectInfo;
    m_strBookDir = other.m_strBookDir;
    m_strDataName = other.m_strDataName;
    m_strNA = other.m_strNA;
    m_strKJ = other.m_strKJ;
    m_nPY = other.m_nPY;
    m_nMM = other.m_nMM;
    m_strOperatorCode = other.m_strOperatorCode;
    m_strOperatorName = other.m_strOperatorName;
    m_strAN = other.m_strAN;
    m_strOperatorPassword = other.m_strOperatorPassword;
    m_strRights = other.m_strRights;
    m_menuRights = other.m_menuRights;
    m_strJT = other.m_strJT;
    m_strT1 = other.m_strT1;
    m_strT13 = other.m_strT13;
    m_nLogSwitch = other.m_nLogSwitch;
    // The database object stays this environment's own; it only takes the kind.
    if (!m_attachedDb && !m_ownDb->IsOpen())
        m_ownDb->SetType(m_nKind);
    return *this;
}

// An installed environment takes itself out, so GetAppEnvironment falls back to the plain one
// instead of returning a destroyed object.
COperatingEnvironment::~COperatingEnvironment()
{
    if (InstalledEnvironment() == this)
        InstalledEnvironment() = nullptr;
}

// Clears the values but neither closes nor detaches a database. SetKind also reaches an attached
// database, which takes type 0 if it is closed.
void COperatingEnvironment::Reset()
{
    SetKind(0);
    m_connectInfo.SetDefaults(0);
    m_strBookDir.clear();
    m_strDataName.clear();
    m_strNA.clear();
    m_strKJ.clear();
    m_nPY = 0;
    m_nMM = 0;
    m_strOperatorCode.clear();
    m_strOperatorName.clear();
    m_strAN.clear();
    m_strOperatorPassword.clear();
    m_strRights.clear();
    m_menuRights.clear();
    m_strJT.clear();
    m_strT1.clear();
    m_strT13.clear();
    m_strRootDir = GetDefaultDataFolder();
    m_nLogSwitch = 1;
}

CKxDatabase* COperatingEnvironment::GetDatabase() const
{
    return m_attachedDb ? m_attachedDb : m_ownDb.get();
}

// Null detaches and brings the own database back into force; the kind then stays as it was, so a
// caller that needs another one must set it.
void COperatingEnvironment::AttachDatabase(CKxDatabase* db)
{
    m_attachedDb = db;
    if (db)
        m_nKind = db->GetType();
}

// The type is passed on only while the database is closed; an open one keeps its type although
// m_nKind changes.
void COperatingEnvironment::SetKind(int kind)
{
    m_nKind = kind;
    CKxDatabase* db = GetDatabase();
    if (db && !db->IsOpen())
        db->SetType(kind);
}

// --- SysTab ----------------------------------------------------------------------------

bool COperatingEnvironment::LoadSystemTable(CKxDatabase* db, bool showMessages, bool checkYear)
{
    if (!db)
        db = GetDatabase();
    const bool server = db->IsServer();
    // Two numbers and six texts are read, and the getters count each type by itself: MM is
    // GetInt(1), while NA, third in the SELECT, is GetString(0). A change to the column list must
    // keep the counts and these indexes in step.
    CKxRecordset rs(2, 0, 6, db);
    if (!db->IsOpen()
        || !rs.Open(QStringLiteral("SELECT PY,MM,rtrim(NA),rtrim(KJ),rtrim(AN),rtrim(JT),rtrim(T1),rtrim(T13) FROM SYSTAB"))) {
        ReportOpenError(server ? -3 : -9, showMessages);
        return false;
    }
    if (rs.IsEOF()) {
        ReportOpenError(server ? -4 : -9, showMessages);
        return false;
    }
    const int year = rs.GetInt(0);
    if (checkYear && year != m_nPY) {
        // The year found is stored before reporting because message -10 builds the proper file
        // name from m_nPY: with 2024 expected and 2023 in the table, it proposes 2023 with the
        // data file extension. The other fields keep their old values.
        m_nPY = year;
        ReportOpenError(server ? -5 : -10, showMessages);
        return false;
    }
    m_nPY = year;
    m_nMM = rs.GetInt(1);
    m_strNA = rs.GetString(0);
    m_strKJ = rs.GetString(1);
    m_strAN = rs.GetString(2);
    m_strJT = rs.GetString(3);
    m_strT1 = rs.GetString(4);
    m_strT13 = rs.GetString(5);
    rs.Close();

    // The switch stays 1 unless the parameter table has an LPO column and a row 0, 0, whose value
    // then decides.
    m_nLogSwitch = 1;
    if (db->ColumnExists(CSysCsParam::GetTableName(0), QStringLiteral("LPO"))) {
        CSysCsParam p(db);
        if (p.Load(0, 0) > 0)
            m_nLogSwitch = TextToInt(p.CsVal);
    }
    return true;
}

// Replaces the SysTab row and the log switch in one transaction, and every failure inside it
// returns before Commit. The parameter tables are ensured first, outside that transaction.
bool COperatingEnvironment::WriteSystemTable(CKxDatabase* db)
{
    if (!db)
        db = GetDatabase();
    if (!CSysCsParam::EnsureTables(db))
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // The order follows the column list of the INSERT below, which differs from the SELECT in
    // LoadSystemTable. Texts are cut only for the table; the members keep their full length until
    // the next load.
    const QVariantList values{GbkLeft(m_strNA, kNaWidth), GbkLeft(m_strKJ, kKjWidth), m_nPY, m_nMM,
                              GbkLeft(m_strAN, kAnWidth), GbkLeft(m_strJT, kJtWidth),
                              GbkLeft(m_strT1, kT1Width), GbkLeft(m_strT13, kT1Width)};
    // Deleting first leaves SysTab with a single row, which matters because LoadSystemTable reads
    // just the first one.
    if (!db->Execute(QStringLiteral("Delete From SysTab"))
        || !db->Execute(QStringLiteral("INSERT INTO SYSTAB(NA,KJ,PY,MM,AN,JT,T1,T13) VALUES(?,?,?,?,?,?,?,?)"),
                        QString(), values))
        return false;
    CSysCsParam p(db);
    if (!p.Delete(0, 0))
        return false;
    p.Set(0, 0, QString::fromUtf8("日志开关"), QString::number(m_nLogSwitch));
    if (!p.Insert())
        return false;
    return tx.Commit();
}

// The codes depend on the kind: -5 is a read-only file on the file back end but a year mismatch on
// a server. The result is 0 whether or not a message was shown, so it tells the caller nothing.
int COperatingEnvironment::ReportOpenError(int code, bool showMessages) const
{
    if (!showMessages)
        return 0;
    QString text;
    if (m_nKind == 0) {
        switch (code) {
        case -1: text = QString::fromUtf8("该文件不存在！"); break;
        case -2: text = QString::fromUtf8("文件名为空！"); break;
        case -3: text = QString::fromUtf8("不是岚衡泰账务数据文件！"); break;
        case -4: text = QString::fromUtf8("岚衡泰账务数据文件不能是文件夹！"); break;
        case -5: text = QString::fromUtf8("岚衡泰账务数据文件不能是只读文件！"); break;
        case -6: text = QString::fromUtf8("岚衡泰账务数据文件不能是系统文件！"); break;
        case -7: text = QString::fromUtf8("岚衡泰账务数据文件不能是隐藏文件！"); break;
        case -8: text = QString::fromUtf8("文件名不是由有效年度构成！"); break;
        case -9: text = QString::fromUtf8("无环境信息！"); break;
        case -10:
            text = QString::fromUtf8("文件名中的年度与实际账务年度不相符！\n")
                + FormatString("文件名应当改为：“%d.%s”", m_nPY, GetDataFileExt());
            break;
        case -13: text = QString::fromUtf8("无法打开此文件！"); break;
        default: break;
        }
    } else {
        switch (code) {
        case -1: text = QString::fromUtf8("数据库名长度不合适！"); break;
        case -2: text = QString::fromUtf8("打开数据库失败！"); break;
        case -3: text = QString::fromUtf8("打开系统参数表失败！"); break;
        case -4: text = QString::fromUtf8("系统参数表中无记录！"); break;
        case -5: text = QString::fromUtf8("数据库名中的年度与系统参数表中的年度不符！\n"); break;
        default: break;
        }
    }
    // Catches codes that the switch for the current kind doesn't list.
    if (text.isEmpty())
        text = QString::fromUtf8("无法识别的错误码！");
    KxMessageBox(text, MB_OK | MB_ICONHAND);
    return 0;
}

// A failed reload is not reported, and the year known before comes back. Once a row is read, m_nPY
// holds the table's year whether or not a year check passes.
int COperatingEnvironment::GetCurrentYear(bool reload)
{
    if (reload)
        LoadSystemTable(nullptr, false);
    return m_nPY;
}

// --- The application's environment ------------------------------------------------------

COperatingEnvironment& GetAppEnvironment()
{
    static COperatingEnvironment plain;
    COperatingEnvironment* installed = InstalledEnvironment();
    return installed ? *installed : plain;
}

// Returns the environment it replaces so that the caller can put it back later; null brings the
// plain one back into use.
COperatingEnvironment* SetAppEnvironment(COperatingEnvironment* environment)
{
    COperatingEnvironment* previous = InstalledEnvironment();
    InstalledEnvironment() = environment;
    return previous;
}

CKxConnectInfo GetEnvironmentConnectInfo()
{
    return GetAppEnvironment().GetConnectInfo();
}

QString GetAppRegistryKey()
{
    return QStringLiteral("Software\\zuzedad\\") + KxContext().GetProductKey();
}

namespace {

// The unit's text wins when a unit is current, unless the caller insists on SysTab. The reload
// test mirrors that choice, so the database is read only when its text will be the answer. A
// failed load goes unnoticed here, and the text already held is returned.
QString SysTabTextOrUnit(COperatingEnvironment& env, bool reload, bool insist, int unitColumn, bool name)
{
    const QString unit = GetCurrentUnitCode();
    if (reload && (insist || unit.isEmpty()))
        env.LoadSystemTable(nullptr, false);
    if (!insist && !unit.isEmpty())
        return GetCurrentUnit().TextValue(unitColumn);
    return name ? env.m_strNA : env.m_strKJ;
}

} // namespace

QString GetSysTabNA(COperatingEnvironment& env, bool reload, bool insist)
{
    return SysTabTextOrUnit(env, reload, insist, 2002, true);
}

QString GetSysTabKJ(COperatingEnvironment& env, bool reload, bool insist)
{
    return SysTabTextOrUnit(env, reload, insist, 2005, false);
}
