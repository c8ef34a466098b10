#include "XHttpRequest.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "SecureWipe.h"
#include "Trace.h"

namespace {

// The methods a request may use; OPTIONS reaches the application so that it can answer a browser's
// cross-origin preflight.
constexpr std::string_view kMethods[] = {"GET", "POST", "PUT", "DELETE", "OPTIONS"};

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

XStringA ToText(std::string_view text)
{
    XStringA result;
    result.Append(text.data(), static_cast<int>(text.size()));
    return result;
}

// The pieces between the separators, empty pieces dropped.
std::vector<std::string_view> SplitDroppingEmpty(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each "%" with two hex digits becomes the byte they denote; anything else, "+" and a lone "%"
// included, is kept as it is.
XStringA PercentDecoded(std::string_view path)
{
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
            HexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return ToText(decoded);
}

// The decimal value of a Content-Length text; 0 for an empty, negative or non-numeric text. Values
// beyond what any cap allows saturate instead of wrapping.
std::int64_t ContentLengthValue(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > INT64_MAX / 20) return INT64_MAX / 20;
    }
    return value;
}

// A method name may hold these characters (a "token"); anything else is no method at all.
bool IsToken(std::string_view text)
{
    static constexpr std::string_view kSigns = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kSigns.find(c) != std::string_view::npos;
    });
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
               };
               return lower(x) == lower(y);
           });
}

}  // namespace

XHttpRequest::~XHttpRequest()
{
    WipeBuffer();
}

bool XHttpRequest::Parse(const XStringA& text)
{
    Reset();
    return Append(text.GetBuffer(), text.GetLength()) == HttpParse::kComplete;
}

void XHttpRequest::Reset()
{
    m_nState = kStateRequestLine;
    m_outcome = HttpParse::kIncomplete;
    m_strMethod.Empty();
    m_strHost.Empty();
    m_strURL.Empty();
    m_strQuery.Empty();
    m_strVersion.Empty();
    m_strBody.Empty();
    m_nContentLength = 0;
    m_nAnnouncedLength = 0;
    m_bHasQuery = false;
    m_bHttp11 = false;
    m_bExpectContinue = false;
    m_bConnectionClose = false;
    m_bConnectionKeepAlive = false;
    m_bHasTransferEncoding = false;
    m_nHostHeaders = 0;
    m_nRefusalStatus = 0;
    m_pszRefusalReason = "";
    m_mapHeader.clear();
    WipeBuffer();
    m_nScan = m_nHeaderStart = m_nBodyStart = 0;
    m_nReceived = 0;
}

XStringA XHttpRequest::GetHeader(const XStringA& name) const
{
    const auto found = m_mapHeader.find(name);
    return found == m_mapHeader.end() ? XStringA() : found->second;
}

bool XHttpRequest::FindHeader(const char* name, XStringA* pValue) const
{
    for (const auto& [key, value] : m_mapHeader) {
        if (EqualsNoCase(std::string_view(key.GetBuffer(), static_cast<std::size_t>(key.GetLength())),
                         name)) {
            *pValue = value;
            return true;
        }
    }
    return false;
}

HttpParse XHttpRequest::Refuse(int nStatus, const char* pszReason)
{
    m_nRefusalStatus = nStatus;
    m_pszRefusalReason = pszReason;
    return HttpParse::kMalformed;
}

HttpParse XHttpRequest::Append(const char* pData, int nLength, int* pnUsed)
{
    if (pnUsed != nullptr) *pnUsed = 0;
    if (m_outcome != HttpParse::kIncomplete || pData == nullptr || nLength <= 0) return m_outcome;
    const std::int64_t nBefore = m_nReceived;
    m_nReceived += nLength;
    if (m_nState == kStateBody) {
        TakeBodyBytes(pData, nLength);
    } else {
        m_buffer.append(pData, static_cast<std::size_t>(nLength));
    }
    m_outcome = Advance();
    if (m_outcome != HttpParse::kIncomplete) WipeBuffer();
    int nUsed = nLength;
    if (m_outcome == HttpParse::kComplete) {
        // The request ends after its header block and its announced body; what follows is not its.
        const std::int64_t nWhole = static_cast<std::int64_t>(m_nBodyStart) + m_nContentLength;
        nUsed = static_cast<int>(std::clamp<std::int64_t>(nWhole - nBefore, 0, nLength));
        m_nReceived = nBefore + nUsed;
    }
    if (pnUsed != nullptr) *pnUsed = nUsed;
    return m_outcome;
}

HttpParse XHttpRequest::Advance()
{
    for (;;) {
        const int state = m_nState;
        HttpParse outcome = HttpParse::kIncomplete;
        switch (m_nState) {
            case kStateRequestLine:
                outcome = ParseRequestLine();
                break;
            case kStateHeaders:
                outcome = ParseHeaders();
                break;
            case kStateBody:
                outcome = ParseBody();
                break;
            default:
                return HttpParse::kComplete;
        }
        if (outcome != HttpParse::kIncomplete || m_nState == state) return outcome;
    }
}

HttpParse XHttpRequest::ParseRequestLine()
{
    const std::size_t newline = m_buffer.find('\n', m_nScan);
    if (newline == std::string::npos) {
        m_nScan = m_buffer.size();
        return m_buffer.size() > kMaxHeaderBytes ? HttpParse::kTooLarge : HttpParse::kIncomplete;
    }
    const std::size_t lineEnd = newline + 1;
    if (lineEnd > kMaxHeaderBytes) return HttpParse::kTooLarge;

    // The pieces keep the line end, so a third piece is the version "as received".
    const std::vector<std::string_view> pieces =
        SplitDroppingEmpty(std::string_view(m_buffer).substr(0, lineEnd), ' ');
    if (pieces.size() < 2) return Refuse(400, "the request line is not METHOD TARGET HTTP/1.1");
    if (std::find(std::begin(kMethods), std::end(kMethods), pieces[0]) == std::end(kMethods)) {
        TRACE_ERROR("XHttpRequest::ParseRequestLine", "handle : %d, Invalid METHOD:%@", m_hSession,
                    ToText(pieces[0]));
        if (!IsToken(pieces[0])) return Refuse(400, "the request line is not METHOD TARGET HTTP/1.1");
        return Refuse(405, "the server takes the methods GET, POST and OPTIONS");
    }
    // Without a version the target would keep the line end; a request of HTTP/0.9 is not served.
    if (pieces.size() != 3) return Refuse(400, "the request line is not METHOD TARGET HTTP/1.1");
    const std::string_view version = Trimmed(pieces[2]);
    if (version.substr(0, 5) != "HTTP/") return Refuse(400, "the request line is not METHOD TARGET HTTP/1.1");
    if (version.substr(0, 7) != "HTTP/1." || version.size() != 8)
        return Refuse(505, "the server speaks HTTP/1.1 and HTTP/1.0");
    m_bHttp11 = version != "HTTP/1.0";
    m_strMethod = ToText(pieces[0]);
    std::string_view target = pieces[1];
    const std::size_t question = target.find('?');
    if (question != std::string_view::npos) {
        m_strQuery = ToText(target.substr(question + 1));
        m_bHasQuery = true;
        target = target.substr(0, question);
    }
    m_strURL = PercentDecoded(target);
    m_strVersion = ToText(pieces[2]);

    m_mapHeader.clear();
    m_nHeaderStart = m_nScan = lineEnd;
    m_nState = kStateHeaders;
    return HttpParse::kIncomplete;
}

HttpParse XHttpRequest::ParseHeaders()
{
    static constexpr std::string_view kBlankLine = "\r\n\r\n";
    std::size_t blockEnd = 0;
    if (m_buffer.compare(m_nHeaderStart, 2, "\r\n") == 0) {
        // The request line is followed straight by the blank line: a request without headers.
        blockEnd = m_nHeaderStart + 2;
    } else {
        const std::size_t found = m_buffer.find(kBlankLine, std::max(m_nScan, m_nHeaderStart));
        if (found == std::string::npos) {
            // The blank line may begin in the last three bytes; the next search starts there.
            m_nScan = std::max(m_nHeaderStart, m_buffer.size() >= 3 ? m_buffer.size() - 3 : 0);
            return m_buffer.size() > kMaxHeaderBytes ? HttpParse::kTooLarge : HttpParse::kIncomplete;
        }
        blockEnd = found + kBlankLine.size();
    }
    if (blockEnd > kMaxHeaderBytes) return HttpParse::kTooLarge;

    const std::vector<std::string_view> lines = SplitDroppingEmpty(
        std::string_view(m_buffer).substr(m_nHeaderStart, blockEnd - m_nHeaderStart), '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (i + 1 == lines.size() && (line == "\r\n" || line == "\r" || line == "\n")) break;
        if (!ParseHeaderLine(line)) return Refuse(400, "a header line is not NAME: VALUE");
    }
    m_nBodyStart = blockEnd;
    m_nState = kStateBody;
    const HttpParse checked = CheckHeaders();
    if (checked != HttpParse::kIncomplete) return checked;
    // Room for the whole body at once, so a large one is not copied at every doubling. Only address
    // space: pages are taken as the bytes arrive.
    if (m_nContentLength > 0) m_pBody.reset(new char[static_cast<std::size_t>(m_nContentLength) + 1]);
    // The body's first bytes came with the headers; bytes beyond the body are dropped at once.
    const std::size_t bodyBytes = m_buffer.size() - m_nBodyStart;
    TakeBodyBytes(m_buffer.data() + m_nBodyStart, static_cast<int>(bodyBytes));
    SecureWipe(m_buffer.data() + m_nBodyStart, bodyBytes);
    m_buffer.resize(m_nBodyStart);
    return HttpParse::kIncomplete;
}

HttpParse XHttpRequest::CheckHeaders()
{
    // Two hosts could be read two ways, and the host decides whether the request is served.
    if (m_nHostHeaders > 1) return Refuse(400, "the request names more than one Host");
    // A chunked body would otherwise be read as no body at all: an empty job.
    if (m_bHasTransferEncoding)
        return Refuse(411, "a body is read with its Content-Length only, not chunked");
    if (m_nAnnouncedLength > kMaxContentLength) return HttpParse::kTooLarge;
    return HttpParse::kIncomplete;
}

bool XHttpRequest::ParseHeaderLine(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || SplitDroppingEmpty(text, ':').size() < 2) return false;
    if (text.back() != '\r' && text.back() != '\n') return false;

    const std::string_view name = Trimmed(text.substr(0, colon));
    const std::string_view value = Trimmed(text.substr(colon + 1));
    m_mapHeader[ToText(name)] = ToText(value);
    if (EqualsNoCase(name, "Content-Length")) {
        m_nAnnouncedLength = ContentLengthValue(value);
        m_nContentLength = static_cast<int>(std::min<std::int64_t>(m_nAnnouncedLength, INT_MAX));
    }
    if (EqualsNoCase(name, "Host")) {
        if (m_nHostHeaders++ == 0) m_strHost = ToText(value);
    }
    if (EqualsNoCase(name, "Transfer-Encoding")) m_bHasTransferEncoding = true;
    if (EqualsNoCase(name, "Expect") && EqualsNoCase(value, "100-continue")) m_bExpectContinue = true;
    if (EqualsNoCase(name, "Connection")) NoteConnectionOptions(value);
    return true;
}

void XHttpRequest::NoteConnectionOptions(std::string_view value)
{
    for (const std::string_view option : SplitDroppingEmpty(value, ',')) {
        if (EqualsNoCase(Trimmed(option), "close")) m_bConnectionClose = true;
        if (EqualsNoCase(Trimmed(option), "keep-alive")) m_bConnectionKeepAlive = true;
    }
}

void XHttpRequest::TakeBodyBytes(const char* pData, int nLength)
{
    // Only the announced bytes are kept; what follows them is never looked at.
    const int take = std::min(nLength, m_nContentLength - m_nBodyReceived);
    if (take <= 0) return;
    std::memcpy(m_pBody.get() + m_nBodyReceived, pData, static_cast<std::size_t>(take));
    m_nBodyReceived += take;
}

HttpParse XHttpRequest::ParseBody()
{
    if (m_nBodyReceived < m_nContentLength) return HttpParse::kIncomplete;
    if (m_nContentLength > 0) {
        m_strBody = XStringA::Adopt(std::move(m_pBody), m_nContentLength);
        m_nBodyReceived = 0;
    }
    m_nState = kStateComplete;
    return HttpParse::kComplete;
}

void XHttpRequest::WipeBuffer()
{
    SecureWipe(m_buffer.data(), m_buffer.size());
    std::string().swap(m_buffer);
    if (m_pBody != nullptr) SecureWipe(m_pBody.get(), static_cast<std::size_t>(m_nBodyReceived));
    m_pBody.reset();
    m_nBodyReceived = 0;
}
