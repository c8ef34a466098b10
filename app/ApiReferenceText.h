// The parts of the web API reference written in words: what comes before the call tables and what comes
// after them. Constants; any thread.
#pragma once

extern const char* const kApiReferenceHead;
extern const char* const kApiReferenceTail;
