#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <climits>

int RaiseDescriptorLimit(int nWanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return nWanted;
    const auto toInt = [](rlim_t value) {
        return value == RLIM_INFINITY || value > static_cast<rlim_t>(INT_MAX) ? INT_MAX
                                                                              : static_cast<int>(value);
    };
    if (toInt(limit.rlim_cur) >= nWanted) return toInt(limit.rlim_cur);
    // Only as far as asked: a higher limit would be handed to every child the process starts.
    const rlim_t wanted = static_cast<rlim_t>(nWanted);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max ? wanted : limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 && ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return nWanted;
    return toInt(limit.rlim_cur);
}
