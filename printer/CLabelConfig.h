// The configuration builder of label printers: the bytes of their information queries ("^PI0\r\n" asks
// for the model name) and the readers of some answers. One thread at a time.
#pragma once

#include "CZPNDeviceConfig.h"

class CLabelConfig : public CZPNDeviceConfig
{
public:
    void QueryModelName() override;
    void QueryInfoPI2() override;
    void QueryInfoPI5() override;
    void QueryInfoPI4() override;
    // ESC FS "-" / ESC FS GS, the text, CR LF.
    void AppendFsDashText(const XStringA& strText) override;
    void AppendFsGsText(const XStringA& strText) override;
    // US US "id", "im", "ik", "is", "ic".
    void QueryUsInfoD() override;
    void QueryUsInfoM() override;
    void QueryUsInfoK() override;
    void QueryUsInfoS() override;
    void QueryUsInfoC() override;
    // US US "p", '0' + nDigit1, '0' + nDigit2, text2, CR, text1, CR.
    void SetUsParameters(const XStringA& strText1, const XStringA& strText2, int nDigit1,
                         int nDigit2) override;
    // The answer without CR and LF, and without its "7Bd" (... "7Bc") head when it has one; the last
    // two read what remains as a decimal number, -1 when nothing remains.
    XStringA ParseUsInfoD(const XStringA& strAnswer) override;
    XStringA ParseUsInfoM(const XStringA& strAnswer) override;
    XStringA ParseUsInfoK(const XStringA& strAnswer) override;
    int ParseUsInfoS(const XStringA& strAnswer) override;
    int ParseUsInfoC(const XStringA& strAnswer) override;

private:
    void AppendQuery(const char* pszQuery);
    void AppendUsQuery(char chKind);
    static XStringA StripAnswer(const XStringA& strAnswer, const char* pszHead);
};
