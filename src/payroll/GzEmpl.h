#pragma once
// The employees of the payroll (table GzEmpl, 员工名单) with their pay months and photos. An
// employee is paid in month m when TT0 is empty or not later than m and TT1 is empty or
// later than m: TT1 is the first month without pay. Photos are rows of GzImage under the
// employee's code, numbered RN from 1.

#include "ImageData.h"
#include "KxTab.h"

class CGzEmpl : public CKxTab
{
    KX_DECLARE_TAB(CGzEmpl)

public:
    CGzEmpl();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    // GzImage rows go with the employee; rows of any other table are uses.
    int GetReferenceAction(int variant, const QString& table) const override;
    // The photos are deleted with the employee, in the delete's transaction.
    [[nodiscard]] bool AfterDelete(CKxDatabase* db, int variant) override;
    // With photos given (m_pPhotos), they replace the stored ones inside the insert's or the
    // modification's transaction.
    [[nodiscard]] bool AfterInsert(CKxDatabase* db, int variant) override;
    [[nodiscard]] bool AfterModify(CKxDatabase* db, int variant, const CKxTab& other) override;
    [[nodiscard]] bool OnCodeChanged(CKxDatabase* db, int variant, const CKxTab& old) override;

    // The editor's checks before the framework's: sex chosen, valid start and stop months, the
    // stop month after the start month, no forbidden character in the ethnic group. The
    // refusal's text and the number of the control it concerns (0 none).
    bool CheckEmployeeFields(QString* message, int* control) const;
    // The editor's save in one transaction: the framework's insert (no stored version) or
    // modify (`stored`) with the photos rewritten under the code with RN 1, 2, ... FALSE
    // with the reason when anything failed; nothing is then written.
    [[nodiscard]] bool SaveWithPhotos(CKxDatabase* db, const CKxTab* stored, const CImageDataArray& photos,
                                      QString* message);
    // The employee's photos in RN order; their number.
    static int LoadPhotos(CKxDatabase* db, const QString& code, CImageDataArray& photos);

    // The clause of the employees paid in a month: "Where (TT0='' Or TT0<=m) And (TT1='' Or
    // TT1>m)" with the month as a bound value.
    static QString PaidInMonthClause(CKxDatabase* db, const QString& month);

    // The photos the next insert or modification writes; null: the stored ones stay.
    const CImageDataArray* m_pPhotos = nullptr;

    static constexpr int kKNO = 2000;
    static constexpr int kNA = 2001;
    static constexpr int kSEX = 2002;
    static constexpr int kTEL = 2003;
    static constexpr int kTT0 = 2004;
    static constexpr int kTT1 = 2005;
    static constexpr int kPID = 2006;
    static constexpr int kMZ = 2007;
    static constexpr int kXL = 2008;
    static constexpr int kNTV = 2009;
    static constexpr int kADR = 2010;
};
