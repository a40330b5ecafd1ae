// The batch changes of a month's payroll rows: all chosen employees or none, the style
// filter, the right, the closed month and the write lock.

#include "PayrollFixture.h"

#include "GzBatch.h"

// Runs the batch functions that move employees to another department or paying agency, or delete
// their rows, on every instantiated database backend. Each test puts rows into GzBook, calls the
// functions while holding the write lock, and then reads the table itself, so the outcome is
// judged by what is stored and not only by the return value. The lock has to be taken first,
// because a call without it is refused.
class GzBatchTest : public PayrollTest
{
protected:
    void Lock() { ASSERT_TRUE(Db()->LockExclusiveWrite(QStringLiteral("GzBook"), QStringLiteral("修改员工部门"))); }
    void Unlock() { Db()->UnlockExclusiveWrite(); }
};

TEST_P(GzBatchTest, ADepartmentChangeOfAHundredFailingAtTheFiftiethChangesNone)
{
    QStringList chosen;
    for (int i = 1; i <= 100; ++i) {
        // Three digits make text order the same as number order, so 050 has 49 employees before it
        // and 50 after.
        const QByteArray code = QString::asprintf("%03d", i).toLatin1();
        Put("200503", code.constData(), "01", i, "01", "1");
        chosen.append(QString::fromLatin1(code) + QStringLiteral(" 员工"));
    }
    // The fiftieth employee's row refuses the new department.
    const QString check = IsServer() ? QStringLiteral("Alter Table GzBook Add Constraint kx_gz_check CHECK (KNO<>'050' Or DW<>'02')")
                                     : QString();
    if (IsServer()) {
        ASSERT_TRUE(Db()->Execute(check));
    } else {
        // Raise(Abort) takes back only the statement that failed. Changes made by earlier
        // statements go away only if the whole batch is rolled back.
        ASSERT_TRUE(Db()->ExecuteNative(QStringLiteral("Create Trigger kx_gz_check Before Update On GzBook When New.KNO='050' "
                                                       "And New.DW='02' Begin Select Raise(Abort,'refused'); End")));
    }
    Lock();
    QString message;
    EXPECT_FALSE(ChangeGzDepartment(Db(), QStringLiteral("200503"), QString(), chosen, QStringLiteral("02"),
                                    QStringLiteral("(02)二部"), &message));
    Unlock();
    // Zero, not 49: employees ahead of 050 must not keep the new department either.
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook"), QString(), QStringLiteral("Where DW='02'")), 0);
}

TEST_P(GzBatchTest, ChangesTouchTheChosenEmployeesOfTheMonthAndStyle)
{
    // The other three rows each differ from this one in style, employee or month, so a filter that
    // is ignored shows up in the lists below.
    Put("200503", "001", "01", 1, "01", "1", "01");
    Put("200503", "001", "02", 2, "01", "2", "01");
    Put("200503", "011", "01", 3, "01", "1", "01");
    Put("200504", "001", "01", 4, "01", "1", "01");
    const QStringList chosen{QStringLiteral("001 张三")};
    QString message;
    Lock();
    ASSERT_TRUE(ChangeGzAgency(Db(), QStringLiteral("200503"), QStringLiteral("1"), chosen, QStringLiteral("02"),
                               QStringLiteral("(02)乙行"), &message))
        << message.toStdString();
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(BANK) From GzBook Order By T,KNO,XM")), QStringLiteral("02,01,01,01"));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(BNO) From GzBook Where BANK='02'")), QStringLiteral("ACC001"));
    // An empty style means all styles: both March rows of 001 get 09, while 011 and the April row
    // keep 01.
    ASSERT_TRUE(ChangeGzDepartment(Db(), QStringLiteral("200503"), QString(), chosen, QStringLiteral("09"),
                                   QStringLiteral("(09)九部"), &message));
    EXPECT_EQ(Column(QStringLiteral("Select rtrim(DW) From GzBook Order By T,KNO,XM")), QStringLiteral("09,09,01,01"));
    ASSERT_TRUE(DeleteGzEmployeeRows(Db(), QStringLiteral("200503"), QStringLiteral("2"), chosen, &message));
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook")), 3);
    Unlock();
}

TEST_P(GzBatchTest, RefusedWithoutRightLockOrInAClosedMonth)
{
    Put("200503", "001", "01", 1, "01");
    const QStringList chosen{QStringLiteral("001")};
    QString message;
    // Lock() has not been called yet, so the missing lock is what refuses this call.
    EXPECT_FALSE(DeleteGzEmployeeRows(Db(), QStringLiteral("200503"), QString(), chosen, &message));
    Lock();
    // With 3 here the months up to March are closed: 200503 is refused and 200504 can still be
    // changed.
    GetAppEnvironment().m_nMM = 3;
    EXPECT_FALSE(DeleteGzEmployeeRows(Db(), QStringLiteral("200503"), QString(), chosen, &message));
    EXPECT_EQ(message, QStringLiteral("本月已经月结"));
    EXPECT_TRUE(CanChangeGzMonth(QStringLiteral("200504")));
    // The month is opened again so that the next refusal can only come from the missing right.
    GetAppEnvironment().m_nMM = 0;
    GrantRights({"0601"});
    EXPECT_FALSE(DeleteGzEmployeeRows(Db(), QStringLiteral("200503"), QString(), chosen, &message));
    Unlock();
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("GzBook")), 1);
}

KX_INSTANTIATE_BACKENDS(GzBatchTest);
