#pragma once
// The auxiliary breakdown of the balance tables: the auxiliary items read once and indexed by
// group digit and code, and the rows of a leaf account's items found from the account's sums
// by code prefix rather than by matching every item against every sum.

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <unordered_map>
#include <vector>

class CBalanceSumRow;
class CCwPrj;
class CKxTabArray;

class CBalanceAuxIndex
{
public:
    struct Item
    {
        QString code;
        QString name;
        bool parent = false; // the next item of the whole list lies below this one
    };

    explicit CBalanceAuxIndex(const CKxTabArray& items);
    // The code index points into the items' texts.
    CBalanceAuxIndex(const CBalanceAuxIndex&) = delete;
    CBalanceAuxIndex& operator=(const CBalanceAuxIndex&) = delete;

    // The items a breakdown by `group` walks, in list order: those of the group digit that come
    // before the first item of a higher digit.
    const std::vector<Item>& Items(int group) const;
    // Calls `found(position)` for every item of `group` whose code begins `value`.
    template <typename F>
    void ForEachPrefix(int group, QStringView value, F&& found) const;

private:
    struct Hash
    {
        size_t operator()(QStringView v) const noexcept { return qHash(v); }
    };
    struct Group
    {
        std::vector<Item> items;
        // Positions in `items` by code (a code may come more than once).
        std::unordered_map<QStringView, std::vector<int>, Hash> byCode;
        qsizetype shortest = 0;
        qsizetype longest = 0;
    };
    Group m_groups[10];
    std::vector<Item> m_none;
};

template <typename F>
void CBalanceAuxIndex::ForEachPrefix(int group, QStringView value, F&& found) const
{
    if (group < 0 || group > 9)
        return;
    const Group& g = m_groups[group];
    if (g.byCode.empty())
        return;
    const qsizetype last = std::min(g.longest, value.size());
    for (qsizetype n = std::max<qsizetype>(g.shortest, 1); n <= last; ++n) {
        const auto it = g.byCode.find(value.left(n));
        if (it == g.byCode.end())
            continue;
        for (int position : it->second)
            found(position);
    }
}

// The rows of `row`'s account from the slot after `lastSlot` on, each item of the slot's group
// with its matching sums and, for a leaf item, the slots after it; `sums` are the account's sums
// in the order they are added (the totals are rounded as they grow, so the order counts).
void ExpandBalanceAuxRows(int valueKind, const CCwPrj& account, const CBalanceSumRow& row, int lastSlot,
                          const CBalanceAuxIndex& index, const std::vector<const CBalanceSumRow*>& sums,
                          QList<CBalanceSumRow>& rows);
