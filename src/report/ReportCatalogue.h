#pragma once
// The report catalogue of a data file (table bbInfo7): one entry per master report (empty
// sub-report number) and one per sub-report. Renaming, renumbering, deleting and copying
// reports run each as one transaction; a clash or a failed statement rolls all of it back.

#include <QList>
#include <QString>

class CKxDatabase;

class CReportCatalogueEntry
{
public:
    virtual ~CReportCatalogueEntry() = default;

    int nNo = 0;
    QString sSubNo;
    QString sNa;
    QString srptNo;

    bool IsEqual(const CReportCatalogueEntry& o) const
    {
        return nNo == o.nNo && sSubNo == o.sSubNo && sNa == o.sNa && srptNo == o.srptNo;
    }
    void Clear() { *this = CReportCatalogueEntry(); }

    // `ok` FALSE when the count could not be read.
    static bool HasSubReportValues(int no, CKxDatabase* db, bool* ok = nullptr);
    bool Load(int no, const QString& subNo, CKxDatabase* db);
    // The whole catalogue (kind 0), the master reports (1), the sub-reports of `no` (2), the
    // descendants of `subNo` (3); the number appended.
    static int LoadList(int kind, QList<CReportCatalogueEntry>& list, CKxDatabase* db, int no = 0,
                        const QString& subNo = QString(), bool* ok = nullptr);
    // The numbers the save dialog proposes: a new master number (the highest plus one) when
    // `newMaster`; with `newSub` the next sub-report number one level below `parentSubNo` of
    // master `no` (in `subNo`) and the largest of its neighbours' names (in `subName`, when
    // there is one). FALSE with the database's message when a read failed: nothing proposed.
    static bool ProposeNumbers(CKxDatabase* db, bool newMaster, bool newSub, int no, const QString& parentSubNo,
                               int* masterNo, QString* subNo, QString* subName, QString* message);
    // Renames or renumbers from `old` to this entry. FALSE after its message.
    [[nodiscard]] bool Update(const CReportCatalogueEntry& old, CKxDatabase* db) const;
    [[nodiscard]] static bool Delete(int no, const QString& subNo, CKxDatabase* db);
    // Copies master report `sourceNo` of `source` into `target` with the sub-report values of
    // every unit (or of the one unit pair given); the new number in `newNo`.
    [[nodiscard]] static bool CopyReport(int sourceNo, int& newNo, CKxDatabase* source, CKxDatabase* target,
                                         const QString* sourceUnit = nullptr, const QString* targetUnit = nullptr);
    [[nodiscard]] static bool PasteSubReportStructure(int sourceNo, const QString& sourceSubNo, int targetNo,
                                                      const QString& targetSubNo, CKxDatabase* target,
                                                      CKxDatabase* source);
    // Checks (`error` given) or copies one unit's report structures and values.
    [[nodiscard]] static bool CopyStructureFromDataFile(const QString& sourceUnit, const QString& targetUnit,
                                                        CKxDatabase* source, CKxDatabase* target,
                                                        QString* error = nullptr);
    // The twelve month sub-reports "月" of a report or sub-report. FALSE after its message.
    [[nodiscard]] static bool CreateMonthSubReports(int no, const QString& subNo, CKxDatabase* db);
};
using CReportCatalogueArray = QList<CReportCatalogueEntry>;

// Whether `prefix` followed by "\" begins `subNo` (a descendant).
bool IsSubReportBelow(const QString& subNo, const QString& prefix);
