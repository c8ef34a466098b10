// XStringAList: every operation holds the list's own mutex. Copies from another list hold this list's
// mutex throughout and take the source's for each read (this list first, then the source).
#include "XStringAList.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

// Compares lowered copies, so neither argument changes. Only ASCII letters are folded; accented
// ones must match byte for byte.
bool EqualsIgnoringCase(const XStringA& a, const XStringA& b)
{
    XStringA lowerA(a);
    XStringA lowerB(b);
    lowerA.MakeLower();
    lowerB.MakeLower();
    return lowerA.Equals(lowerB);
}

}  // namespace

XStringAList::XStringAList() = default;

XStringAList::XStringAList(const XStringAList& other)
{
    AddList(other);
}

XStringAList::XStringAList(XStringAList&& other) noexcept
{
    // Only the source is locked, as no other thread can know this list yet. The swap leaves the
    // source empty but usable; the mutexes themselves stay with their lists.
    std::lock_guard<std::recursive_mutex> lock(other.m_mutexElements);
    m_elements.swap(other.m_elements);
}

XStringAList& XStringAList::operator=(const XStringAList& other)
{
    other.CopyTo(*this);
    return *this;
}

XStringAList& XStringAList::operator=(XStringAList&& other) noexcept
{
    // Without this check, the clear below would drop the list's own elements on a self-assignment.
    if (&other == this) return *this;
    // This list first, then the source, as in every copy between two lists.
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    std::lock_guard<std::recursive_mutex> otherLock(other.m_mutexElements);
    m_elements.swap(other.m_elements);
    // After the swap the source holds this list's former elements; they are released here, so it
    // ends up empty.
    other.m_elements.clear();
    return *this;
}

XStringAList::~XStringAList() = default;

void XStringAList::Add(const XStringA& string)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    // Built from the C text, so a string with an embedded NUL is kept only up to that byte.
    m_elements.emplace_back(string.GetBuffer());
}

void XStringAList::Add(XStringA&& string)
{
    // The lengths differ when a NUL byte lies before the end. Such a string takes the copying
    // overload, so both overloads store the same text.
    if (std::strlen(string.GetBuffer()) != static_cast<std::size_t>(string.GetLength())) {
        Add(static_cast<const XStringA&>(string));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    m_elements.push_back(std::move(string));
}

void XStringAList::AddList(const XStringAList& other)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    // The count is fixed before the loop, so adding a list to itself doubles it once and ends. The
    // re-entrant mutex lets GetCount and GetAt lock again in that case.
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i) m_elements.push_back(other.GetAt(i));
}

void XStringAList::InsertAt(int index, const XStringA& string)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    // An index equal to the count is allowed and appends. Anything further out is ignored without
    // an error, unlike GetAt, which throws.
    if (index < 0 || index > static_cast<int>(m_elements.size())) return;
    m_elements.emplace(std::next(m_elements.begin(), index), string.GetBuffer());
}

void XStringAList::RemoveAt(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    if (index < 0 || index >= static_cast<int>(m_elements.size())) return;
    m_elements.erase(std::next(m_elements.begin(), index));
}

// Removes the first equal element only. It returns right after erase, which has made the iterator
// invalid.
void XStringAList::Remove(const XStringA& string)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->Equals(string)) {
            m_elements.erase(it);
            return;
        }
    }
}

void XStringAList::RemoveAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    m_elements.clear();
}

int XStringAList::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    return static_cast<int>(m_elements.size());
}

// Takes no lock itself: the caller must hold m_mutexElements while it calls this and uses the
// iterator.
std::deque<XStringA>::const_iterator XStringAList::At(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_elements.size())) {
        throw std::invalid_argument("XStringAList index out of range");
    }
    return std::next(m_elements.begin(), index);
}

XStringA XStringAList::GetAt(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    // The copy is made before the lock is released, so the caller's string does not depend on
    // later changes to the list.
    return *At(index);
}

XStringA& XStringAList::ElementAt(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    return const_cast<XStringA&>(*At(index));
}

int XStringAList::Find(const XStringA& string, bool ignoreCase) const
{
    // An empty string is never found, even when the list holds empty elements; Remove does match
    // those.
    if (string.IsEmpty()) return -1;
    std::lock_guard<std::recursive_mutex> lock(m_mutexElements);
    int index = 0;
    for (const XStringA& element : m_elements) {
        if (ignoreCase ? EqualsIgnoringCase(element, string) : element.Equals(string)) return index;
        ++index;
    }
    return -1;
}

void XStringAList::CopyTo(XStringAList& other) const
{
    // Clearing the target would empty the source if both were the same list.
    if (&other == this) return;
    // Held over both steps, so other threads see the old or the full new content, not the cleared
    // list in between. AddList locks the same mutex again, which needs it to be re-entrant.
    std::lock_guard<std::recursive_mutex> lock(other.m_mutexElements);
    other.m_elements.clear();
    other.AddList(*this);
}
