/*
 * Gives a running call its printer parts, its converted arguments and its way back to the host.
 * The printer is taken from the host once, at construction, and each part is fetched from it on
 * request. What the call finds out goes back through the failure record and the optional read
 * text.
 */
#include "CLabelApiContext.h"

#include "CLabelCallHost.h"
#include "CLabelPrinter.h"
#include "LabelStatus.h"

// The device name and response id are kept as references, so a temporary passed for either would
// dangle after this statement.
CLabelApiContext::CLabelApiContext(const CLabelCallHost& host, const ApiFunctionInfo& function,
                                   const XStringA& deviceName, int requestId, const XStringA& responseId,
                                   XStringA* pReadText)
    : m_host(host),
      m_printer(host.Printer()),
      m_function(function),
      m_deviceName(deviceName),
      m_nRequestId(requestId),
      m_responseId(responseId),
      m_pReadText(pReadText)
{}

CLabelConnection& CLabelApiContext::Connection()
{
    return m_printer.Connection();
}

CLabelSettings& CLabelApiContext::Settings()
{
    return m_printer.Settings();
}

CLabelTextAndSymbols& CLabelApiContext::TextAndSymbols()
{
    return m_printer.TextAndSymbols();
}

CLabelGraphics& CLabelApiContext::Graphics()
{
    return m_printer.Graphics();
}

// Tries the conversion and drops the value. 'f' is read as an integer, like 'i', and a kind not
// listed here passes.
bool CLabelApiContext::ReadsAs(int index, char kind) const
{
    int nValue = 0;
    bool bValue = false;
    XStringA strValue;
    switch (kind) {
        case 'i':
        case 'f':
            return m_function.GetParamInt(index, nValue);
        case 'b':
            return m_function.GetParamBool(index, bValue);
        case 't':
            return m_function.GetParamString(index, strValue);
        default:
            return true;
    }
}

int CLabelApiContext::Int(int index) const
{
    int nValue = 0;
    return m_function.GetParamInt(index, nValue) ? nValue : 0;
}

bool CLabelApiContext::Flag(int index) const
{
    bool bValue = false;
    return m_function.GetParamBool(index, bValue) && bValue;
}

XStringA CLabelApiContext::Text(int index) const
{
    XStringA strValue;
    m_function.GetParamString(index, strValue);
    return strValue;
}

XStringA CLabelApiContext::Utf8Text(int index) const
{
    XStringA strValue;
    m_function.GetParamUtf8(index, strValue);
    return strValue;
}

void CLabelApiContext::SetReadText(const XStringA& text)
{
    if (m_pReadText != nullptr) *m_pReadText = text;
}

// The failure set here takes precedence: CLabelApiSet::Explain returns at once when one is set, so
// the status text is not replaced by a more general reason.
bool CLabelApiContext::CheckStatusShowingErrors()
{
    const int nCode = m_printer.Connection().CheckStatus();
    if (nCode == LabelStatus::kNoError) return true;
    m_host.ShowStatusMessage(m_deviceName, LabelStatus::GetText(nCode));
    SetFailure(JobFailure::kStatus, LabelStatus::GetText(nCode));
    return false;
}

// Replaces all three fields, so a call without an argument name also clears one set earlier.
void CLabelApiContext::SetFailure(const char* pszKind, const XStringA& reason, const XStringA& argument)
{
    m_failure.strKind = pszKind;
    m_failure.strReason = reason;
    m_failure.strArgument = argument;
}

// The answer is kept with its own flag, so the check before the call and the later uses of the
// folders work from the same one even if the host's answer changes meanwhile.
const LabelFileAccess& CLabelApiContext::FileAccess()
{
    if (!m_bFileAccessKnown) {
        m_fileAccess = m_host.GetFileAccess();
        m_bFileAccessKnown = true;
    }
    return m_fileAccess;
}

bool CLabelApiContext::Pause(unsigned milliseconds)
{
    return m_host.PauseWorker(milliseconds);
}
