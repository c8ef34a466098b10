// A log file written through a shared memory map: appending a record is a copy into the map, which the
// system writes to the file whether the process lives on or not, so a record survives a crash of the
// process (not a power cut) at the cost of a copy rather than a system call. The file has a fixed room,
// reserved on the disk when it is made (so a full disk is found then, not by a write into the map);
// the unused end reads as zero bytes. One thread at a time (its owner holds a lock around each call).
#pragma once

#include <cstddef>

#include "XStringA.h"

class CMappedLog
{
public:
    CMappedLog() = default;
    CMappedLog(const CMappedLog&) = delete;
    CMappedLog& operator=(const CMappedLog&) = delete;
    ~CMappedLog() { Close(); }

    // Makes text the whole log at path, with room for roomBytes in all: written into a sibling, which
    // is renamed over the path only once it is whole, then mapped. False, with the reason, when it
    // cannot be made (what was mapped before stays).
    bool Create(const XStringA& path, const XStringA& text, std::size_t roomBytes, XStringA& error);
    void Close();
    bool IsOpen() const { return m_pMap != nullptr; }
    // Copies the record after the ones before; false when it does not fit into the room left.
    bool Append(const char* data, std::size_t length);
    std::size_t GetUsed() const { return m_nUsed; }
    std::size_t GetRoom() const { return m_nRoom; }

private:
    XStringA m_strPath;
    char* m_pMap = nullptr;
    std::size_t m_nRoom = 0;
    std::size_t m_nUsed = 0;
};
