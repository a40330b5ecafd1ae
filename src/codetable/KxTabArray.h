#pragma once
// A record array: whole table objects, each a full copy of the table it came from (its own
// class, its own current record), in the order they were added. Loads fill it in code order.
// Copying the array copies every record.

#include <memory>
#include <vector>

class CKxTab;

class CKxTabArray
{
public:
    CKxTabArray();
    ~CKxTabArray();
    CKxTabArray(const CKxTabArray& other);
    CKxTabArray& operator=(const CKxTabArray& other);
    CKxTabArray(CKxTabArray&& other) noexcept;
    CKxTabArray& operator=(CKxTabArray&& other) noexcept;

    int GetSize() const { return int(m_items.size()); }
    int size() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }

    // No bound check: callers keep `i` within the array.
    CKxTab& ElementAt(int i) { return *m_items[size_t(i)]; }
    const CKxTab& ElementAt(int i) const { return *m_items[size_t(i)]; }
    CKxTab& operator[](int i) { return ElementAt(i); }
    const CKxTab& operator[](int i) const { return ElementAt(i); }
    CKxTab& Last() { return *m_items.back(); }
    const CKxTab& Last() const { return *m_items.back(); }

    // Appends (inserts) a copy of `record`, of the record's own class; returns its index.
    int Add(const CKxTab& record);
    void InsertAt(int i, const CKxTab& record);
    // Replaces the values of element `i` with those of `record`.
    void SetAt(int i, const CKxTab& record);
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { m_items.clear(); }
    // Keeps the elements whose flag is set, in their order (one pass for long arrays).
    void KeepFlagged(const std::vector<bool>& keep);
    void Reserve(int n) { m_items.reserve(size_t(n)); }

    class Iterator
    {
    public:
        using Base = std::vector<std::unique_ptr<CKxTab>>::const_iterator;
        explicit Iterator(Base it) : m_it(it) {}
        CKxTab& operator*() const { return **m_it; }
        Iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_it != other.m_it; }

    private:
        Base m_it;
    };
    Iterator begin() const { return Iterator(m_items.begin()); }
    Iterator end() const { return Iterator(m_items.end()); }

private:
    std::vector<std::unique_ptr<CKxTab>> m_items;
};
