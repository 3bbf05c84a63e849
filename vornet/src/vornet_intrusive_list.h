#pragma once

#include <cstdint>

namespace Vornet_Private {

// A list of objects linked through their own next and prev: unlike a LIST,
// listing one allocates nothing and keeps no spare blocks, so that a list
// held for every object and client costs only its three fields. The list
// owns none of its objects; an object is in at most one list at a time.
template <typename T>
class IntrusiveList {
public:
    IntrusiveList() = default;
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    T* first() const { return m_first; }
    T* last() const { return m_last; }
    int32_t count() const { return m_count; }

    void append(T* item) { link(m_last, nullptr, item); }
    // Puts the item before at, or at the back when at is null.
    void insertBefore(T* at, T* item) { link(at ? at->prev : m_last, at, item); }
    // Takes the item out of the list; the item that followed it.
    T* remove(T* item)
    {
        T* successor = item->next;
        (item->prev ? item->prev->next : m_first) = item->next;
        (item->next ? item->next->prev : m_last) = item->prev;
        item->next = item->prev = nullptr;
        --m_count;
        return successor;
    }
    // Forgets every item; the items themselves are the owner's.
    void clear()
    {
        m_first = m_last = nullptr;
        m_count = 0;
    }

private:
    void link(T* prev, T* next, T* item)
    {
        item->prev = prev;
        item->next = next;
        (prev ? prev->next : m_first) = item;
        (next ? next->prev : m_last) = item;
        ++m_count;
    }

    T* m_first = nullptr;
    T* m_last = nullptr;
    int32_t m_count = 0;
};

}  // namespace Vornet_Private
