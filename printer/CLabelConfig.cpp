// The bytes of the label printers' information queries and the readers of their answers.
#include "CLabelConfig.h"

#include <cstdlib>

namespace {

constexpr char kUS = 0x1F;
constexpr char kESC = 0x1B;
constexpr char kFS = 0x1C;
constexpr char kGS = 0x1D;
constexpr char kCR = 0x0D;

}  // namespace

void CLabelConfig::AppendQuery(const char* pszQuery)
{
    m_data.AppendString(pszQuery);
}

// Four bytes in all, with no line end after them, unlike the "^PI" queries.
void CLabelConfig::AppendUsQuery(char chKind)
{
    // An array of single characters has no terminating null, so sizeof counts just the bytes to
    // send.
    const char query[] = {kUS, kUS, 'i', chKind};
    m_data.Append(query, sizeof(query));
}

void CLabelConfig::QueryModelName()
{
    AppendQuery("^PI0\r\n");
}

void CLabelConfig::QueryInfoPI2()
{
    AppendQuery("^PI2\r\n");
}

void CLabelConfig::QueryInfoPI5()
{
    AppendQuery("^PI5\r\n");
}

void CLabelConfig::QueryInfoPI4()
{
    AppendQuery("^PI4\r\n");
}

void CLabelConfig::AppendFsDashText(const XStringA& strText)
{
    const char head[] = {kESC, kFS, '-'};
    m_data.Append(head, sizeof(head));
    m_data.AppendString(strText);
    m_data.AppendCRLF();
}

void CLabelConfig::AppendFsGsText(const XStringA& strText)
{
    const char head[] = {kESC, kFS, kGS};
    m_data.Append(head, sizeof(head));
    m_data.AppendString(strText);
    m_data.AppendCRLF();
}

void CLabelConfig::QueryUsInfoD()
{
    AppendUsQuery('d');
}

void CLabelConfig::QueryUsInfoM()
{
    AppendUsQuery('m');
}

void CLabelConfig::QueryUsInfoK()
{
    AppendUsQuery('k');
}

void CLabelConfig::QueryUsInfoS()
{
    AppendUsQuery('s');
}

void CLabelConfig::QueryUsInfoC()
{
    AppendUsQuery('c');
}

// REQUIRES: nDigit1 and nDigit2 from 0 to 9, since each becomes one character: 3 gives '3', but 10
// would give ':'. The second text goes out before the first.
void CLabelConfig::SetUsParameters(const XStringA& strText1, const XStringA& strText2, int nDigit1,
                                   int nDigit2)
{
    const char head[] = {kUS, kUS, 'p', static_cast<char>('0' + nDigit1), static_cast<char>('0' + nDigit2)};
    m_data.Append(head, sizeof(head));
    m_data.AppendString(strText2);
    m_data.Append(&kCR, 1);
    m_data.AppendString(strText1);
    m_data.Append(&kCR, 1);
}

// Line ends go first, so that one in front of the head does not hide it from StartsWith. Mid(3)
// fits because each head passed in has three characters; a head of another length needs another
// count. "7Bs12\r\n" becomes "12"; an answer without the head keeps its text.
XStringA CLabelConfig::StripAnswer(const XStringA& strAnswer, const char* pszHead)
{
    XStringA strText(strAnswer);
    strText.Remove("\r");
    strText.Remove("\n");
    if (strText.StartsWith(pszHead)) strText = strText.Mid(3);
    return strText;
}

XStringA CLabelConfig::ParseUsInfoD(const XStringA& strAnswer)
{
    return StripAnswer(strAnswer, "7Bd");
}

XStringA CLabelConfig::ParseUsInfoM(const XStringA& strAnswer)
{
    return StripAnswer(strAnswer, "7Bm");
}

XStringA CLabelConfig::ParseUsInfoK(const XStringA& strAnswer)
{
    return StripAnswer(strAnswer, "7Bk");
}

// "7Bs\r\n" leaves nothing and gives -1, which keeps a missing value apart from "0". Text that
// does not start with a number also gives 0, as atoi reports no error.
int CLabelConfig::ParseUsInfoS(const XStringA& strAnswer)
{
    const XStringA strText = StripAnswer(strAnswer, "7Bs");
    return strText.IsEmpty() ? -1 : std::atoi(strText.GetBuffer());
}

// Only this query's own head is cut off: "7Bs5" would stay whole here and read as 7.
int CLabelConfig::ParseUsInfoC(const XStringA& strAnswer)
{
    const XStringA strText = StripAnswer(strAnswer, "7Bc");
    return strText.IsEmpty() ? -1 : std::atoi(strText.GetBuffer());
}
