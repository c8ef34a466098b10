// A file of records kept open for appending: each record goes out with one write, so a process that
// dies keeps every record written before (the system holds them, no fsync needed), and records of
// several threads never interleave. The whole file can be replaced by a new text, which becomes the
// file only once it is written whole. One thread at a time (its owner holds a lock around each call).
#pragma once

#include <cstddef>

#include "XStringA.h"

class CAppendFile
{
public:
    CAppendFile() = default;
    CAppendFile(const CAppendFile&) = delete;
    CAppendFile& operator=(const CAppendFile&) = delete;
    ~CAppendFile() { Close(); }

    // Opens the path for appending, creating it readable by this user only; closes what was open.
    // False, with the reason, when it cannot be opened.
    bool Open(const XStringA& path, XStringA& error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Appends the bytes with one write (a short write is finished with more); false, with the reason,
    // when the system refuses them (a full disk, say).
    bool Append(const char* data, std::size_t length, XStringA& error);
    // Makes text the whole file: written to a sibling, which is renamed over the path, and opened for
    // appending again. A crash meanwhile leaves the old file or the new one, never a part.
    bool Replace(const XStringA& text, XStringA& error);
    // The file's size as this object knows it: its size when opened and what was appended since.
    long long GetSize() const { return m_nSize; }

private:
    XStringA m_strPath;
    int m_fd = -1;
    long long m_nSize = 0;
};
