// One print job as a client posted it: the logical printer name, the identifiers its answers carry and
// the ordered API calls read from the JSON body. Built on the session-manager thread; afterwards read
// only by the controller thread that owns it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ApiFunctionInfo.h"
#include "CJobRows.h"
#include "XStringA.h"

class CZPNJson;

class CWebPrintData
{
public:
    CWebPrintData();
    CWebPrintData(const CWebPrintData&) = delete;
    CWebPrintData& operator=(const CWebPrintData&) = delete;
    virtual ~CWebPrintData();

    // The most calls one job may hold. Reading each call costs the thread that reads every client's
    // requests a few microseconds, so a body packed with millions of them held up all clients for seconds.
    static constexpr int kMaxFunctionCount = 10000;

    // A parsed job, or null when the body is not JSON with an object at its root or holds too many calls.
    static std::unique_ptr<CWebPrintData> Create(const XStringA& name, const XStringA& body);

    // Fills the job from the UTF-8 JSON body; false when the body is not a JSON object or its function
    // list holds more than kMaxFunctionCount calls.
    bool Parse(const XStringA& name, const XStringA& body);
    // Appends one call per member of the container (the root object when containerName is empty) and
    // returns the new number of calls; adds nothing and returns -1 when the container holds more than
    // kMaxFunctionCount members.
    int GetAPIList(const CZPNJson& document, const XStringA& containerName);
    // Gives the job a fresh identifier, for a caller that finds the drawn one already in use.
    void RedrawResponseId();
    // Gives the job the identifier an earlier run gave it, for a job queued again after a restart.
    void SetResponseId(const XStringA& responseId) { m_strResponseId = responseId; }

    XStringA GetDeviceName() const { return m_strDeviceName; }
    // -1 unless the body has an integer "mode".
    int GetMode() const { return m_nMode; }
    bool IsModeSet() const { return m_bModeSet; }
    // 0 unless the body has an integer "id".
    int GetRequestId() const { return m_nRequestId; }
    XStringA GetResponseId() const { return m_strResponseId; }
    int GetFunctionCount() const { return static_cast<int>(m_pFunctionList.size()); }
    // True when "functions" is neither an object nor a string holding the JSON text of one: the job is
    // refused as "invalid json data" rather than run without calls.
    bool IsMalformed() const { return m_bMalformed; }
    // About the memory the job holds while it waits: the bytes of its body and a share for each call.
    std::size_t GetMemorySize() const { return m_nMemorySize; }
    // The rows the calls run once each for, filled from each; not set for a job without "rows".
    const CJobRows& GetRows() const { return m_rows; }
    // The call at index, or null outside 0 .. GetFunctionCount() - 1.
    const ApiFunctionInfo* GetFunction(int index) const;
    // Whether the request carried an "Origin" header, that is came from a web page: what a job tells a
    // page about the files of this computer is then held to the least (not set by Parse).
    void SetFromWebPage(bool fromWebPage) { m_bFromWebPage = fromWebPage; }
    bool IsFromWebPage() const { return m_bFromWebPage; }

private:
    void BuildDirectPrintCall(const CZPNJson& document);
    // False when the list holds too many calls.
    bool BuildFunctionList(const CZPNJson& document);
    static void ReadEntry(const XStringA& entryText, ApiFunctionInfo& record);

    XStringA m_strDeviceName;
    int m_nMode = -1;
    bool m_bModeSet = false;
    bool m_bMalformed = false;
    bool m_bFromWebPage = false;
    int m_nRequestId = 0;
    XStringA m_strResponseId;
    std::vector<std::unique_ptr<ApiFunctionInfo>> m_pFunctionList;
    CJobRows m_rows;
    std::size_t m_nMemorySize = 0;
};
