// A byte buffer under the name the data-carrying interfaces use: exactly a CZPNQueue, with no behaviour
// of its own. One thread at a time.
#pragma once

#include "CZPNQueue.h"

class CZPNData : public CZPNQueue
{
public:
    using CZPNQueue::CZPNQueue;
};
