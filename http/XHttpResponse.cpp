/*
 * Builds one HTTP/1.1 answer as text. SetStatus opens the header block, AddHeader and the append
 * methods grow header and body apart, and GetText joins them, writing type and length last because
 * they depend on the finished body. The server name and the cross-origin switch are shared by the
 * whole process: a mutex guards the name, and the switch is atomic.
 */
#include "XHttpResponse.h"

#include <ctime>

std::mutex XHttpResponse::s_mutexServerName;
XStringA XHttpResponse::s_strServerName;
std::atomic<bool> XHttpResponse::s_bAllowOrigin{false};

namespace {

struct StatusName
{
    int nCode;
    const char* text;
};

constexpr StatusName kStatusNames[] = {
    {200, "200 OK"},
    {201, "201 Created"},
    {202, "202 Accepted"},
    {203, "203 Partial"},
    {204, "204 No Content"},
    {205, "205 Reset Content"},
    {206, "206 Partial Content"},
    {301, "301 Moved Permanently"},
    {302, "302 Redirection"},
    {304, "304 Not Modified"},
    {400, "400 Bad Request"},
    {401, "401 Unauthorized"},
    {403, "403 Forbidden"},
    {404, "404 Not Found"},
    {405, "405 Bad Method"},
    {411, "411 Length Required"},
    {413, "413 Content Too Large"},
    {421, "421 Misdirected Request"},
    {500, "500 Internal Server Error"},
    {501, "501 Not Implemented"},
    {502, "502 Bad Gateway"},
    {503, "503 Service Unavailable"},
    {504, "504 Gateway Timeout"},
    {505, "505 Version Not Supported"},
};

// Statuses whose answer never has a body.
bool HasNoBody(int nStatus)
{
    return nStatus == 204 || nStatus == 304;
}

}  // namespace

void XHttpResponse::SetServerName(const XStringA& name)
{
    std::lock_guard<std::mutex> lock(s_mutexServerName);
    s_strServerName = name;
}

XStringA XHttpResponse::GetServerName()
{
    // The copy is made while the lock is held, so a SetServerName on another thread cannot change
    // the text under the reader.
    std::lock_guard<std::mutex> lock(s_mutexServerName);
    return s_strServerName;
}

XStringA XHttpResponse::StatusText(int nStatus)
{
    for (const StatusName& name : kStatusNames) {
        if (name.nCode == nStatus) return name.text;
    }
    XStringA text;
    text.Format("%d", nStatus);
    return text;
}

XStringA XHttpResponse::CurrentDate()
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    // Every answer carries the date, and a busy server answers many in one second: each thread keeps
    // the text of the last second it wrote.
    thread_local std::time_t cachedSecond = -1;
    // One copy per thread, so the cache is read and replaced without a lock.
    thread_local XStringA cachedText;
    if (now == cachedSecond) return cachedText;
    std::tm utc{};
    // The range checks guard the two name arrays below. A failure leaves the cache untouched, so
    // the next call tries again.
    if (gmtime_r(&now, &utc) == nullptr || utc.tm_wday < 0 || utc.tm_wday > 6 || utc.tm_mon < 0 ||
        utc.tm_mon > 11)
        return XStringA();
    // The names are written out rather than taken from strftime, whose %a and %b follow the locale
    // that a desktop program runs in; HTTP wants the English ones.
    XStringA text;
    // Second 0 has tm_wday 4, tm_mday 1, tm_mon 0 and tm_year 70, which gives "Thu, 01 Jan 1970
    // 00:00:00 GMT".
    text.Format("%s, %02d %s %d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon],
                utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    cachedSecond = now;
    cachedText = text;
    return text;
}

void XHttpResponse::SetStatus(int nStatus)
{
    m_nStatus = nStatus;
    m_strHeader.Append("HTTP/1.1 ");
    m_strHeader.Append(StatusText(nStatus));
    m_strHeader.Append(m_strLineEnd);
    // A single named origin wins over the process-wide "*". Vary then tells caches that the answer
    // depends on the origin asking, so they do not reuse it for another.
    if (!m_strOnlyOrigin.IsEmpty()) {
        AddHeader(XStringA("Access-Control-Allow-Origin: ", m_strOnlyOrigin));
        AddHeader("Vary: Origin");
    } else if (s_bAllowOrigin) {
        AddHeader("Access-Control-Allow-Origin: *");
    }
    const XStringA serverName = GetServerName();
    if (!serverName.IsEmpty()) AddHeader(XStringA("Server: ", serverName));
    AddHeader(XStringA("Date: ", CurrentDate()));
}

void XHttpResponse::AddHeader(const XStringA& line)
{
    m_strHeader.Append(line);
    m_strHeader.Append(m_strLineEnd);
}

void XHttpResponse::AppendBody(const XStringA& text)
{
    m_strBody.Append(text);
}

// One call marks the whole body as binary, including text appended before or after it.
void XHttpResponse::AppendBodyBytes(const void* pBytes, int nCount)
{
    m_strBody.Append(pBytes, nCount);
    m_bBinaryBody = true;
}

XStringA XHttpResponse::GetText() const
{
    XStringA text;
    text.Empty(m_strHeader.GetLength() + m_strBody.GetLength() + 2 * m_strLineEnd.GetLength());
    text.Append(m_strHeader);
    // Leaves before type, length and body are written, so a body appended for such a status is not
    // sent.
    if (HasNoBody(m_nStatus)) {
        text.Append(m_strLineEnd);
        return text;
    }
    if (!m_strContentType.IsEmpty()) {
        text.Append("Content-Type: ");
        text.Append(m_strContentType);
        text.Append(m_strLineEnd);
    }
    // The length has to count the line end appended below, or the client would take those two
    // bytes for the start of the next answer: "hello" counts 5 + 2 = 7 as text and 5 as bytes.
    const int nBodyLength = m_strBody.GetLength() + (m_bBinaryBody ? 0 : m_strLineEnd.GetLength());
    text.AppendFormat("Content-Length: %d", nBodyLength);
    text.Append(m_strLineEnd);
    text.Append(m_strLineEnd);
    // By length: a binary body may hold zero bytes.
    text.Append(m_strBody.GetBuffer(), m_strBody.GetLength());
    if (!m_bBinaryBody) text.Append(m_strLineEnd);
    return text;
}
