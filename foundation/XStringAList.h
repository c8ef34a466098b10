// A list of XStringA copies guarded by its own re-entrant mutex, so one list may be shared between
// threads; each operation is atomic, a sequence of them is not.
#pragma once

#include <deque>
#include <mutex>

#include "XStringA.h"

class XStringAList
{
public:
    XStringAList();
    XStringAList(const XStringAList& other);
    XStringAList(XStringAList&& other) noexcept;
    XStringAList& operator=(const XStringAList& other);
    XStringAList& operator=(XStringAList&& other) noexcept;
    virtual ~XStringAList();

    void Add(const XStringA& string);
    // The same, taking over the string's buffer when it holds no NUL byte before its end.
    void Add(XStringA&& string);
    void AddList(const XStringAList& other);
    void InsertAt(int index, const XStringA& string);
    void RemoveAt(int index);
    void Remove(const XStringA& string);
    void RemoveAll();
    int GetCount() const;
    // REQUIRES: 0 <= index < GetCount(), else std::invalid_argument is thrown.
    XStringA GetAt(int index) const;
    // REQUIRES: 0 <= index < GetCount(), else std::invalid_argument is thrown. The reference is used
    // outside the lock at the caller's risk.
    XStringA& ElementAt(int index);
    int Find(const XStringA& string, bool ignoreCase = false) const;
    void CopyTo(XStringAList& other) const;

private:
    // XStringA::SplitInto fills a list directly, under one hold of its lock.
    friend class XStringA;

    std::deque<XStringA>::const_iterator At(int index) const;

    // A deque: indexing is constant time, and adding at the end keeps references from ElementAt valid.
    mutable std::recursive_mutex m_mutexElements;
    std::deque<XStringA> m_elements;
};
