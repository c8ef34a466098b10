#include "CLabelTally.h"

#include <algorithm>
#include <climits>

void CLabelTally::BeginJob()
{
    m_bSpoiled = false;
    m_nPrinted = 0;
}

void CLabelTally::SpoilLabel()
{
    m_bSpoiled = true;
}

void CLabelTally::EndLabel(long long nLabels)
{
    m_bSpoiled = false;
    ++m_nLabelsEnded;
    // A count the page reads back: it saturates rather than wraps.
    m_nPrinted = static_cast<int>(std::min<long long>(INT_MAX, m_nPrinted + std::max(0LL, nLabels)));
}
