// The JSON forms of the answers about a print job: the one the post of a job gets at once, the final
// one its status inquiry gets, and the short one for a request that names no job. Plain functions; safe
// from any thread.
#pragma once

#include <vector>

#include "JobWarning.h"
#include "XStringA.h"

struct JobFailure;

// {"RequestID":<requestId>,"ResponseID":"<responseId>","Result":"<word of code>"}. Nothing is escaped:
// the identifier is inserted as it stands.
XStringA MakeResponseBody(int code, int requestId, const XStringA& responseId);
// The same with a "Failure" member after "Result" when the failure is set: why the job failed, after
// "Printed", the labels the job sent to the printer, where known.
XStringA MakeResponseBody(int code, int requestId, const XStringA& responseId, const JobFailure& failure);
// The answer to a job refused as a duplicate: "duplicated", with "FirstResponseID", the response
// identifier of the job that has the same request identifier, whose result the page may ask for.
XStringA MakeDuplicatedBody(int requestId, const XStringA& responseId, const XStringA& firstResponseId);
// The answer body with a "Warnings" member appended when there are warnings (the body as it is when not).
XStringA WithWarnings(const XStringA& body, const std::vector<JobWarning>& warnings);
// {"RequestID":0,"Result":"<word of code>"}, for answers that name no job.
XStringA MakeShortResponse(int code);
