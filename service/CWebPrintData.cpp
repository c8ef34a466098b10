// Reading a print job body: identifiers, the direct print call or the list of API calls.
#include "CWebPrintData.h"

#include <vector>

#include "CResponseIdGenerator.h"
#include "CZPNJson.h"
#include "HexText.h"
#include "SecureWipe.h"
#include "Trace.h"

namespace {

constexpr int kHexMode = 2;
// What a call's record, name and argument list take besides the argument texts (measured: under 400 bytes).
constexpr std::size_t kCallMemory = 512;

}  // namespace

CWebPrintData::CWebPrintData() = default;

CWebPrintData::~CWebPrintData() = default;

std::unique_ptr<CWebPrintData> CWebPrintData::Create(const XStringA& name, const XStringA& body)
{
    auto request = std::make_unique<CWebPrintData>();
    if (!request->Parse(name, body)) return nullptr;
    return request;
}

bool CWebPrintData::Parse(const XStringA& name, const XStringA& body)
{
    m_strDeviceName = name;
    m_nMode = -1;
    m_bModeSet = false;
    m_nRequestId = 0;
    m_bMalformed = false;
    m_pFunctionList.clear();

    CZPNJson document;
    if (!document.Parse(body.GetBuffer()) || document.GetRootType() != kJsonObject) return false;

    m_bModeSet = document.GetInt("mode", m_nMode);
    document.GetInt("id", m_nRequestId);
    m_strResponseId = CResponseIdGenerator::Shared().Next();
    if (document.HasMember("data")) {
        BuildDirectPrintCall(document);
    } else if (!BuildFunctionList(document)) {
        m_pFunctionList.clear();
        return false;
    }

    m_rows = CJobRows();
    m_rows.Read(document, document.HasMember("data"));

    m_nMemorySize = static_cast<std::size_t>(body.GetLength()) + m_pFunctionList.size() * kCallMemory +
                    m_rows.GetMemorySize();
    TRACE("CWebPrintData::Parse", "devicename: %@, Response ID : %@, oldVersion : %d, function count : %d",
          m_strDeviceName, m_strResponseId, m_bModeSet ? 0 : 1, GetFunctionCount());
    return true;
}

void CWebPrintData::RedrawResponseId()
{
    m_strResponseId = CResponseIdGenerator::Shared().Next();
}

const ApiFunctionInfo* CWebPrintData::GetFunction(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pFunctionList.size())) return nullptr;
    return m_pFunctionList[static_cast<std::size_t>(index)].get();
}

// One "DirectPrintData" call carrying the data whole with its length in bytes. In hex mode the data is
// the decoded bytes exactly (zero bytes and "|" included; hex that does not decode gives none), in every
// other mode the text in the system code page.
void CWebPrintData::BuildDirectPrintCall(const CZPNJson& document)
{
    const XStringA data = document.GetString("data");
    if (data.IsEmpty()) return;

    auto record = std::make_unique<ApiFunctionInfo>();
    record->strEntry = "data";
    if (m_bModeSet && m_nMode == kHexMode) {
        std::vector<unsigned char> bytes;
        XStringA payload;
        if (DecodeHexText(data, bytes)) {
            payload.Append(bytes.data(), static_cast<int>(bytes.size()));
            SecureWipe(bytes.data(), bytes.size());
        }
        record->SetRawPayload("DirectPrintData", payload);
    } else {
        record->SetTextPayload("DirectPrintData", data);
    }
    m_pFunctionList.push_back(std::move(record));
}

// "functions" is an object of calls, or a string holding the JSON text of one. Anything else (an array
// above all, which scripts write naturally) would run as a job of no calls and report "success" with
// nothing printed: it marks the job malformed instead. A job without "functions" has no calls.
bool CWebPrintData::BuildFunctionList(const CZPNJson& document)
{
    const int type = document.GetType("functions");
    if (type == kJsonObject) return GetAPIList(document, "functions") >= 0;
    if (type < 0) return true;
    CZPNJson functions;
    if (type == kJsonString && functions.Parse(document.GetString("functions").GetBuffer()) &&
        functions.GetRootType() == kJsonObject)
        return GetAPIList(functions, "") >= 0;
    m_bMalformed = true;
    return true;
}

int CWebPrintData::GetAPIList(const CZPNJson& document, const XStringA& containerName)
{
    const XStringAList names = document.GetKeys(containerName.GetBuffer());
    if (names.GetCount() > kMaxFunctionCount) {
        TRACE_ERROR("CWebPrintData::GetAPIList", "too many functions : %d (at most %d)", names.GetCount(),
                    kMaxFunctionCount);
        return -1;
    }
    // The whole entry goes only into the detailed trace: the printer's trace of the command lines
    // a job makes holds its texts already, and a large job traced twice filled the log.
    const bool bDetailed = IsTraceEnabled(kMainTraceKey, 2);
    const int count = names.GetCount();
    for (int i = 0; i < count; ++i) {
        const XStringA name = names.GetAt(i);
        auto record = std::make_unique<ApiFunctionInfo>();
        record->strEntry = name;
        // Each entry is looked up document-wide by its name, so a name met earlier in the document
        // (at the top level, or twice) gives that earlier value. An entry that is an object is read in
        // place, which gives what reading its text as a document would; any other entry takes the text way.
        XStringA callName;
        XStringA argumentText;
        if (document.ReadFirstMember(name.GetBuffer(), callName, argumentText)) {
            if (bDetailed)
                TRACE_DEVICE_VERBOSE(kMainTraceKey, "CWebPrintData::GetAPIList", "{ %@ : %@ }",
                                     TraceExcerpt(name), TraceExcerpt(document.GetString(name.GetBuffer())));
            else
                TRACE("CWebPrintData::GetAPIList", "{ %@ : %@, %d bytes }", TraceExcerpt(name), callName,
                      argumentText.GetLength());
            record->Set(callName, std::move(argumentText));
        } else {
            const XStringA entryText = document.GetString(name.GetBuffer());
            if (entryText.IsEmpty()) continue;
            if (bDetailed)
                TRACE_DEVICE_VERBOSE(kMainTraceKey, "CWebPrintData::GetAPIList", "{ %@ : %@ }",
                                     TraceExcerpt(name), TraceExcerpt(entryText));
            else
                TRACE("CWebPrintData::GetAPIList", "{ %@ : %d bytes }", TraceExcerpt(name),
                      entryText.GetLength());
            ReadEntry(entryText, *record);
        }
        m_pFunctionList.push_back(std::move(record));
    }
    return static_cast<int>(m_pFunctionList.size());
}

// An entry is an object whose first member names the call and holds its arguments; anything else
// leaves the record without name and arguments, which the dispatch refuses as an unknown call.
void CWebPrintData::ReadEntry(const XStringA& entryText, ApiFunctionInfo& record)
{
    CZPNJson entry;
    if (!entry.Parse(entryText.GetBuffer()) || entry.GetRootType() != kJsonObject) return;
    const XStringAList members = entry.GetKeys("");
    if (members.GetCount() == 0) return;
    const XStringA name = members.GetAt(0);
    record.Set(name, entry.GetString(name.GetBuffer()));
}
