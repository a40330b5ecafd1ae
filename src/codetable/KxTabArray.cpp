/*
 * Gives a record array the behaviour of a value over table objects it owns: adding or copying
 * clones each record, so no two arrays share one, while moving hands the objects over.
 */
#include "KxTabArray.h"

#include "KxTab.h"

// These members are defaulted here because the header only forward-declares CKxTab, and unique_ptr
// needs the complete type to delete it.
CKxTabArray::CKxTabArray() = default;
CKxTabArray::~CKxTabArray() = default;
CKxTabArray::CKxTabArray(CKxTabArray&& other) noexcept = default;
CKxTabArray& CKxTabArray::operator=(CKxTabArray&& other) noexcept = default;

CKxTabArray::CKxTabArray(const CKxTabArray& other)
{
    m_items.reserve(other.m_items.size());
    for (const auto& item : other.m_items)
        m_items.emplace_back(item->Clone());
}

CKxTabArray& CKxTabArray::operator=(const CKxTabArray& other)
{
    if (this != &other) {
        // The copy is finished before the swap, so a clone that throws leaves this array
        // unchanged.
        CKxTabArray copy(other);
        m_items.swap(copy.m_items);
    }
    return *this;
}

int CKxTabArray::Add(const CKxTab& record)
{
    m_items.emplace_back(record.Clone());
    return int(m_items.size()) - 1;
}

void CKxTabArray::InsertAt(int i, const CKxTab& record)
{
    m_items.emplace(m_items.begin() + i, record.Clone());
}

void CKxTabArray::SetAt(int i, const CKxTab& record)
{
    m_items[size_t(i)]->CopyValuesFrom(record);
}

void CKxTabArray::RemoveAt(int i, int count)
{
    m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
}

// Compacts the array in place. Elements beyond the end of `keep` count as not flagged and are
// dropped.
void CKxTabArray::KeepFlagged(const std::vector<bool>& keep)
{
    size_t out = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i < keep.size() && keep[i])
            m_items[out++] = std::move(m_items[i]);
    }
    m_items.resize(out);
}
