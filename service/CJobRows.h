// The data of a run of labels: the rows a job's calls are filled from, its counters and its copies. A
// placeholder {{field}} in an argument takes the row's value of that field, or the value of the counter
// of that name in that row (a row's own field wins); the calls run once per row, filled as they run.
// Read from the job's body on the session-manager thread; afterwards read only by the thread that owns
// the job.
#pragma once

#include <vector>

#include "ApiFunctionInfo.h"
#include "JsonRecord.h"
#include "XStringA.h"

class CZPNJson;

class CJobRows
{
public:
    // The most rows one job may hold; a job with more fails before anything prints.
    static constexpr int kMaxRows = 10000;
    // The most copies of one label.
    static constexpr int kMaxCopies = 9999;
    // The widest zero-padded counter.
    static constexpr int kMaxWidth = 20;

    // Reads "rows", "counters" and "copies" of the root object (and nothing deeper). Without "rows" the
    // other two are not read and the job has no rows. hasData: the job is of the data form, which takes
    // no rows.
    void Read(const CZPNJson& document, bool hasData);

    bool IsSet() const { return m_bSet; }
    int GetRowCount() const { return static_cast<int>(m_arrRows.size()); }
    // Why the rows, counters or copies cannot run at all (empty when they can): the job fails with it.
    const XStringA& GetProblem() const { return m_strProblem; }
    // About the bytes the rows hold.
    std::size_t GetMemorySize() const { return m_nMemorySize; }

    // False, with why, when the row is no object.
    bool CheckRow(int row, XStringA& why) const;
    // The copies of the row's label; false, with why, when its copies field is missing or no count.
    bool GetCopies(int row, int& copies, XStringA& why) const;
    // Whether an argument of the call holds a placeholder.
    static bool HasPlaceholder(const ApiFunctionInfo& call);
    // The call with its placeholders filled from the row, asking copies of the printer, in filled (an
    // empty value gives an empty argument, and one is never split). False, with why, when a placeholder
    // names nothing the row or the counters give, or a value no argument can hold.
    bool Fill(const ApiFunctionInfo& call, int row, int copies, ApiFunctionInfo& filled, XStringA& why) const;
    // The text of the counter in the row, zero-padded; false when there is no counter of that name.
    bool CounterText(const XStringA& name, int row, XStringA& text) const;

private:
    struct Counter
    {
        XStringA strName;
        long long nStart = 1;
        long long nStep = 1;
        int nWidth = 0;
    };

    void ReadCounters(const CZPNJson& document);
    bool ReadCounter(const JsonField& field, Counter& counter);
    void ReadCopies(const CZPNJson& document);
    bool ValueOf(const XStringA& name, int row, XStringA& value, XStringA& why) const;
    bool FillText(const XStringA& text, int row, XStringA& filled, XStringA& why) const;

    bool m_bSet = false;
    XStringA m_strProblem;
    std::vector<JsonRecord> m_arrRows;
    std::vector<Counter> m_arrCounters;
    int m_nCopies = 1;          // the job's copies, when m_strCopiesField is empty
    XStringA m_strCopiesField;  // the field that holds each row's copies
    std::size_t m_nMemorySize = 0;
};
