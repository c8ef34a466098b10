// One API set and its dispatch: finds a call by its exact name, checks the argument count (and, for a
// set that reads strictly, every argument's kind), runs it and turns its outcome into a result code,
// writing the traces of unknown names, wrong counts and failed operations. Constant after construction;
// safe from any thread.
#pragma once

#include <span>

#include "LabelApiCall.h"
#include "LabelProblem.h"
#include "XStringA.h"

class CLabelApiContext;
struct ApiFunctionInfo;

class CLabelApiSet
{
public:
    // pszTraceName: the operation name the traces are written under. bStrictKinds: an argument that does
    // not read as its kind fails the call (3, no trace) before anything is done; otherwise it reads as
    // 0, false or the empty text.
    // REQUIRES: calls and pszTraceName live as long as the set.
    CLabelApiSet(const char* pszTraceName, std::span<const LabelApiCall> calls, bool bStrictKinds);

    // The result code of the call: 2 success, 3 error, 6 unknown name or wrong argument count. A failed
    // call leaves why in the context (GetFailure).
    int Execute(CLabelApiContext& call) const;
    // How many characters of the call's arguments the system code page lacked and that went to the
    // printer as "?": texts drawn on this computer lose none.
    int CountLostCharacters(const ApiFunctionInfo& function) const;
    // The entry of that exact name, or null.
    const LabelApiCall* Find(const XStringA& name) const;
    // Every entry, in the order of the table.
    std::span<const LabelApiCall> GetCalls() const { return m_calls; }
    bool IsStrict() const { return m_bStrictKinds; }

private:
    bool CountFits(const LabelApiCall& entry, int nCount) const;
    bool KindsRead(const LabelApiCall& entry, CLabelApiContext& call) const;
    // False, with the failure set, when the settings or the job's origin refuse a call that reads a file.
    bool FileCallAllowed(CLabelApiContext& call) const;
    static void Explain(const LabelApiCall& entry, CLabelApiContext& call);
    static void ExplainFile(const LabelApiCall& entry, CLabelApiContext& call, LabelProblem problem,
                            const XStringA& text);

    const char* m_pszTraceName;
    std::span<const LabelApiCall> m_calls;
    bool m_bStrictKinds;
};

// The first set (jobs with an integer "mode") and the second (jobs without).
const CLabelApiSet& GetOldApiSet();
const CLabelApiSet& GetNewApiSet();
