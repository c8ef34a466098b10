// The base of the printer command builders (configuration queries, picture encoders): holds the
// command bytes built so far, which the caller takes and writes itself. One thread at a time.
#pragma once

#include "CZPNData.h"

class CZPNDeviceLanguage
{
public:
    CZPNDeviceLanguage() = default;
    // m_data wipes its bytes when released.
    virtual ~CZPNDeviceLanguage() = default;
    CZPNDeviceLanguage(const CZPNDeviceLanguage&) = delete;
    CZPNDeviceLanguage& operator=(const CZPNDeviceLanguage&) = delete;

    const CZPNData& GetData() const { return m_data; }
    CZPNData& GetData() { return m_data; }

protected:
    CZPNData m_data;
};
