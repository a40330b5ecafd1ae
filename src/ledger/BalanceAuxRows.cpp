// The auxiliary breakdown of the balance tables (see BalanceAuxRows.h).

#include "BalanceAuxRows.h"

#include "CwPrj.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "LedgerSums.h"
#include "VoucherBook.h"

CBalanceAuxIndex::CBalanceAuxIndex(const CKxTabArray& items)
{
    const int count = items.size();
    std::vector<QString> codes;
    std::vector<int> digits;
    codes.reserve(size_t(count));
    digits.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        codes.push_back(items[i].CodeValue());
        digits.push_back(TextToInt(codes.back().left(1)));
    }
    for (int group = 0; group < 10; ++group) {
        Group& g = m_groups[group];
        // The walk stops at the first item of a higher digit: items after it are never reached.
        for (int i = 0; i < count; ++i) {
            if (digits[size_t(i)] > group)
                break;
            if (digits[size_t(i)] < group)
                continue;
            Item item;
            item.code = codes[size_t(i)];
            item.name = items[i].NameValue();
            item.parent = i + 1 < count && codes[size_t(i) + 1].startsWith(item.code);
            g.items.push_back(std::move(item));
        }
        // Built after the items stand, as the keys point into their codes.
        for (int p = 0; p < int(g.items.size()); ++p) {
            const QString& code = g.items[size_t(p)].code;
            g.byCode[QStringView(code)].push_back(p);
            g.shortest = g.shortest == 0 ? code.size() : std::min(g.shortest, code.size());
            g.longest = std::max(g.longest, code.size());
        }
    }
}

const std::vector<CBalanceAuxIndex::Item>& CBalanceAuxIndex::Items(int group) const
{
    return group >= 0 && group < 10 ? m_groups[group].items : m_none;
}

void ExpandBalanceAuxRows(int valueKind, const CCwPrj& account, const CBalanceSumRow& row, int lastSlot,
                          const CBalanceAuxIndex& index, const std::vector<const CBalanceSumRow*>& sums,
                          QList<CBalanceSumRow>& rows)
{
    const int slot = lastSlot + 1;
    // Without sums no item of this slot or below matches: nothing to add.
    if (slot >= 5 || sums.empty())
        return;
    const int group = account.GetAuxGroup(slot);
    if (group < 0) {
        ExpandBalanceAuxRows(valueKind, account, row, slot, index, sums, rows);
        return;
    }
    // Every sum under each item whose code begins its code in this slot; after the stable sort
    // the items come in list order and each item's sums in their own order.
    std::vector<std::pair<int, const CBalanceSumRow*>> hits;
    hits.reserve(sums.size());
    for (const CBalanceSumRow* s : sums)
        index.ForEachPrefix(group, s->key.K[slot], [&](int position) { hits.emplace_back(position, s); });
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const std::vector<CBalanceAuxIndex::Item>& items = index.Items(group);
    std::vector<const CBalanceSumRow*> under;
    for (size_t h = 0; h < hits.size();) {
        const int position = hits[h].first;
        under.clear();
        for (; h < hits.size() && hits[h].first == position; ++h)
            under.push_back(hits[h].second);
        const CBalanceAuxIndex::Item& item = items[size_t(position)];
        CBalanceSumRow sub;
        sub.key = row.key;
        sub.key.K[slot] = item.code;
        sub.name = item.name;
        // The whole key still decides: the row may bring codes of later slots with it.
        bool matched = false;
        for (const CBalanceSumRow* s : under) {
            if (sub.AddIfMatches(*s, valueKind))
                matched = true;
        }
        if (matched) {
            sub.auxSlot = slot;
            rows.append(sub);
        }
        if (!item.parent)
            ExpandBalanceAuxRows(valueKind, account, sub, slot, index, under, rows);
    }
}
