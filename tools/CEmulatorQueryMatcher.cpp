/*
 * Passes plain runs straight to the record and collects bytes from a '^' on in m_strPending. After
 * each added byte the held text is compared with the queries: a full match is reported, a possible
 * start keeps waiting, even across calls, and anything else gives its first byte to the record.
 */
#include "CEmulatorQueryMatcher.h"

#include <cstring>
#include <string_view>

namespace {

struct QueryText
{
    std::string_view text;
    int nQuery;
};

constexpr QueryText kQueries[] = {
    {"^cu\r\n", CEmulatorQueryMatcher::kQueryStatus},
    {"^PI0\r\n", CEmulatorQueryMatcher::kQueryModel},
};

}  // namespace

void CEmulatorQueryMatcher::Feed(const char* pBytes, std::size_t nCount, std::string& strRecord,
                                 std::vector<int>& vecQueries)
{
    for (std::size_t i = 0; i < nCount; ++i) {
        // Print data seldom holds a '^': record everything before the next one in one step.
        if (m_strPending.empty()) {
            const void* pCaret = std::memchr(pBytes + i, '^', nCount - i);
            const std::size_t nPlain =
                pCaret == nullptr ? nCount - i
                                  : static_cast<std::size_t>(static_cast<const char*>(pCaret) - (pBytes + i));
            strRecord.append(pBytes + i, nPlain);
            i += nPlain;
            // Without a '^' the chunk is used up; otherwise i now stands on the '^', which is held
            // next.
            if (i == nCount) break;
        }
        m_strPending.push_back(pBytes[i]);
        // Give up held bytes from the front until what is left is a query, the start of one, or nothing.
        while (!m_strPending.empty()) {
            const std::string_view pending(m_strPending);
            bool bPrefix = false;
            // 0 stands for no match, so query numbers must not be 0.
            int nFull = 0;
            for (const QueryText& query : kQueries) {
                if (query.text == pending) nFull = query.nQuery;
                if (query.text.size() > pending.size() && query.text.substr(0, pending.size()) == pending)
                    bPrefix = true;
            }
            if (nFull != 0) {
                vecQueries.push_back(nFull);
                m_strPending.clear();
            } else if (!bPrefix) {
                // Only one byte goes, as a query may start inside the held text: when '^' follows
                // "^P", the first '^' and the 'P' are recorded and the last '^' stays held.
                strRecord.push_back(m_strPending.front());
                m_strPending.erase(0, 1);
                continue;
            }
            break;
        }
    }
}

std::string CEmulatorQueryMatcher::Flush()
{
    std::string strHeld;
    strHeld.swap(m_strPending);
    return strHeld;
}
