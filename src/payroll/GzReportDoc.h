#pragma once
// The payroll reports of one period: employees paid through a paying agency (147), sums by
// department (148), by paying agency (174) and by sheet style (184), and the multi-column
// lists (179, 180, 182, 183) whose rows run down N column groups side by side.

#include "GzDoc.h"

class CGzBankDoc : public CGzDoc
{
public:
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void LoadData() override;
};

// The sums of one period by group: 2 departments, 3 paying agencies, 4 sheet styles.
class CGzSumDoc : public CGzDoc
{
public:
    explicit CGzSumDoc(int grouping) : m_nGrouping(grouping) {}
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void LoadData() override;

private:
    int m_nGrouping;
};

class CGzDepDoc : public CGzSumDoc
{
public:
    CGzDepDoc() : CGzSumDoc(2) {}
};

class CGzPayDoc : public CGzSumDoc
{
public:
    CGzPayDoc() : CGzSumDoc(3) {}
};

class CGzXmcDoc : public CGzSumDoc
{
public:
    CGzXmcDoc() : CGzSumDoc(4) {}
};

// Grouping 0 employees, 1 agency-paid employees, 2 departments, 3 paying agencies.
class CGzMultDoc : public CGzDoc
{
public:
    explicit CGzMultDoc(int grouping = 0) : m_nGrouping(grouping) {}
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    int GetColumnKind(const CFormDefinition& definition, int position) override;
    // A stored layout is rebuilt (RebuildStoredColumns) and then always complete.
    bool HasRequiredColumns() override;
    void LoadData() override;

    // One set of the grouping's columns, each with the settings of the first shown stored
    // column of its identity (an item column: of its item); one without loses its shown mark.
    // Then N - 1 copies of the stored columns taken over, so the groups follow the repeat
    // count whatever count the layout was stored with.
    void RebuildStoredColumns(CFormDefinition& definition);

    // Appends the totals row and folds the rows into the N column groups: row i of group g
    // takes row g × C + i, C = (rows - 1) / N + 1. Nothing happens unless N is at least 1,
    // the columns divide by N and there is more than one row.
    void FoldRows();

private:
    int m_nGrouping;
};

// One item month by month over a year: 0 employees, 1 agency-paid employees, 2 departments,
// 3 paying agencies.
class CGzYearDoc : public CGzDoc
{
public:
    explicit CGzYearDoc(int grouping) : m_nGrouping(grouping) {}
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void LoadData() override;

private:
    int m_nGrouping;
};

// The unpaid wages of a year (未发工资情况表): per employee the payroll months of the year in
// which he has no rows, marked "1" (drawn as ×), and their count.
class CGzNotDoc : public CGzDoc
{
public:
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void LoadData() override;
};

// The months of one year as rows: 0 for the chosen employee (with the department of each
// month), 2 for the chosen departments.
class CGzTimeDoc : public CGzDoc
{
public:
    explicit CGzTimeDoc(int grouping) : m_nGrouping(grouping) {}
    void InitDocument() override;
    void MakeDefaultColumns(CFormDefinition& definition) override;
    void LoadData() override;

private:
    int m_nGrouping;
};
