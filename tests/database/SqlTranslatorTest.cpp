// The translator on its own: what comes out for each engine.

#include "KxSqlTranslator.h"

#include <gtest/gtest.h>

namespace {

struct TranslationCase
{
    const char* in;
    const char* file;   // expected for the file engine
    const char* server; // expected for the server engine
};

QString FromFile(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(SqlTranslatorTest, RewritesEachDialect)
{
    const TranslationCase cases[] = {
        // wildcard markers inside literals, nothing else there changes
        {"Select KNO From T Where KNO Like '1\a*\b'", "Select KNO From T Where KNO Like '1%'",
         "Select KNO From T Where KNO Like '1%' ESCAPE ''"},
        {"Update T Set F=1 Where KNO Like '1\a?\b\a*\b'", "Update T Set F=1 Where KNO Like '1_%'",
         "Update T Set F=1 Where KNO Like '1_%' ESCAPE ''"},
        {"Select 'a+b/c', 'Mid(x,1)' From T", "Select 'a+b/c', 'Mid(x,1)' From T", "Select 'a+b/c', 'Mid(x,1)' From T"},
        // the escape clause never joins a literal behind it
        {"Select K From T Where K Like x'1'", "Select K From T Where K Like x'1'",
         "Select K From T Where K Like x ESCAPE '' '1'"},
        {"Select KNO From T Where NA='x\\y' And KNO Like 'a\\b'", "Select KNO From T Where NA='x\\y' And KNO Like 'a\\b'",
         "Select KNO From T Where NA='x\\y' And KNO Like 'a\\b' ESCAPE ''"},
        // a marked word is that word, then translated like it
        {"Select \aMid\b(KNO,2,3) From T", "Select Mid(KNO,2,3) From T", "Select substring(KNO,2,3) From T"},
        // text "+" joins; numbers still add
        {"Update T Set DH='00'+CER", "Update T Set DH='00'||CER", "Update T Set DH='00'||CER"},
        {"Update T Set LB=Left(LB,6)+'1'+Mid(LB,8,20)", "Update T Set LB=(kx_left(LB,6)||'1')||Mid(LB,8,20)",
         "Update T Set LB=(kx.left(LB,6)||'1')||substring(LB,8,20)"},
        {"Update T Set MM=MM+1 Where Mid(LB,6+1,1)='1'", "Update T Set MM=MM+1 Where Mid(LB,6+1,1)='1'",
         "Update T Set MM=MM+1 Where substring(LB,6+1,1)='1'"},
        {"Select A+B From T", "Select kx_plus(A,B) From T", "Select A+B From T"},
        {"Select str(max(PY))+' '+max(NA) From T", "Select (str(max(PY))||' ')||max(NA) From T",
         "Select (kx.str(max(PY))||' ')||max(NA) From T"},
        // the support functions by their schema's name
        {"Select Round(MY,2),Round(MY),Val(KNO),Len(NA) From T", "Select Round(MY,2),Round(MY),Val(KNO),Len(NA) From T",
         "Select kx.round(MY,2),Round(MY),kx.val(KNO),kx.len(NA) From T"},
        // real division on the file engine
        {"Update T Set F=F/2", "Update T Set F=F*1.0/2", "Update T Set F=F/2"},
        // conditional expressions
        {"Update T Set K4=iif(DW='1','9','')", "Update T Set K4=iif(DW='1','9','')",
         "Update T Set K4=(CASE WHEN DW='1' THEN '9' ELSE '' END)"},
        {"Update T Set K4=(case when DW='' then '' else '9'+DW end)", "Update T Set K4=(case when DW='' then '' else '9'||DW end)",
         "Update T Set K4=(case when DW='' then '' else '9'||DW end)"},
        // truncating cast, other casts
        {"Select Cast(KNO As INT) From T", "Select Cast(KNO As INTEGER) From T", "Select kx.cint(KNO) From T"},
        {"Select UCase(NA),Int(MY) From T", "Select UCase(NA),Int(MY) From T", "Select upper(NA),floor(MY) From T"},
        // types
        {"Create Table T(KNO Char(10),N Long,MY Double,PIC LongBinary,M Memo,P Numeric(18,2),I image)",
         "Create Table T(KNO CHAR(10),N INTEGER,MY DOUBLE,PIC BLOB,M TEXT,P NUMERIC(18,2),I BLOB)",
         "Create Table T(KNO CHAR(10),N INTEGER,MY DOUBLE PRECISION,PIC BYTEA,M TEXT,P NUMERIC(18,2),I BYTEA)"},
        {"Alter Table PM Add NU Double", "Alter Table PM Add NU DOUBLE", "Alter Table PM Add NU DOUBLE PRECISION"},
        // index names are derived from index and table
        {"Create Index TABOPR On TABOPR(HDO,TNA)", "Create Index ix_TABOPR__TABOPR On TABOPR(HDO,TNA)",
         "Create Index ix_TABOPR__TABOPR On TABOPR(HDO,TNA)"},
        {"Drop Index PM3 On PM", "Drop Index ix_PM__PM3", "Drop Index ix_PM__PM3"},
        {"Drop Index PM.PM3", "Drop Index ix_PM__PM3", "Drop Index ix_PM__PM3"},
        // a bracketed name keeps its double quotes inside the server's quoting
        {"Select [a\"b] From T Where K=']'", "Select [a\"b] From T Where K=']'", "Select \"a\"\"b\" From T Where K=']'"},
        // bound parameters stay
        {"Insert Into T(A,B) Values(?,?)", "Insert Into T(A,B) Values(?,?)", "Insert Into T(A,B) Values(?,?)"},
    };
    for (const TranslationCase& c : cases) {
        const QString in = FromFile(c.in);
        EXPECT_EQ(CKxSqlTranslator::Translate(in, KxSqlDialect::File).toStdString(), std::string(c.file)) << c.in;
        EXPECT_EQ(CKxSqlTranslator::Translate(in, KxSqlDialect::Server).toStdString(), std::string(c.server)) << c.in;
    }
}

TEST(SqlTranslatorTest, KeepsTextItCannotParse)
{
    // A type whose size is no number is no cast of ours: the literal stays.
    EXPECT_TRUE(CKxSqlTranslator::Translate(FromFile("Select Cast(K As INT('9')) From T"), KxSqlDialect::Server)
                    .contains(QLatin1String("('9')")));
    // Nesting far deeper than any statement comes out as it went in, without exhausting the stack.
    const QString deep = QStringLiteral("Select ") + QString(100000, u'(') + QStringLiteral("a+'b'") + QString(100000, u')');
    const QString joined = QString(deep).replace(QStringLiteral("a+'b'"), QStringLiteral("a||'b'"));
    EXPECT_TRUE(CKxSqlTranslator::Translate(deep, KxSqlDialect::File) == joined);
    EXPECT_TRUE(CKxSqlTranslator::Translate(deep, KxSqlDialect::Server) == joined);
    // Unbalanced input comes out as it went in: the engine, not the translator, reports it.
    for (const char* s : {"Select (a From T", "Select a) From T", "Select 'open From T", "Select A+ From T",
                          "Update T Set A=B+,C=1", "Select +", "Select [a From T Where K='x'",
                          "Select \"a, [b c] From T Where K='x'",
                          "Create Index 'x' On T(K)", "Create Index X On 'T'", "Drop Index 'x' On T",
                          "Select Cast(K As INT 'x') From T", "Create Table(s INT('T'",
                          "Select Cast(K As Char(5 From T", "Select Cast(K As Int From T", "Select Int(MY From T"}) {
        EXPECT_EQ(CKxSqlTranslator::Translate(FromFile(s), KxSqlDialect::File).toStdString(), std::string(s));
        EXPECT_EQ(CKxSqlTranslator::Translate(FromFile(s), KxSqlDialect::Server).toStdString(), std::string(s));
    }
}
