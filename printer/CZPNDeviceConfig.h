// The interface of configuration builders: each operation appends one information or configuration
// query to the builder's bytes, or reads an answer. No operation writes to a port or reads from one.
// One thread at a time.
#pragma once

#include "CZPNDeviceLanguage.h"
#include "XStringA.h"

class CZPNDeviceConfig : public CZPNDeviceLanguage
{
public:
    // The slots keep the order of the builder interface; the unnamed ones do nothing.
    virtual void QueryModelName() = 0;
    virtual void QueryInfoPI2() = 0;
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual XStringA Reserved5() { return XStringA(); }
    virtual void QueryInfoPI5() = 0;
    virtual void QueryInfoPI4() = 0;
    virtual void Reserved8() {}
    virtual void AppendFsDashText(const XStringA& strText) = 0;
    virtual void AppendFsGsText(const XStringA& strText) = 0;
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void QueryUsInfoD() = 0;
    virtual void QueryUsInfoM() = 0;
    virtual void QueryUsInfoK() = 0;
    virtual void QueryUsInfoS() = 0;
    virtual void QueryUsInfoC() = 0;
    virtual void SetUsParameters(const XStringA& strText1, const XStringA& strText2, int nDigit1,
                                 int nDigit2) = 0;
    virtual XStringA ParseUsInfoD(const XStringA& strAnswer) = 0;
    virtual XStringA ParseUsInfoM(const XStringA& strAnswer) = 0;
    virtual XStringA ParseUsInfoK(const XStringA& strAnswer) = 0;
    virtual int ParseUsInfoS(const XStringA& strAnswer) = 0;
    virtual int ParseUsInfoC(const XStringA& strAnswer) = 0;
};
