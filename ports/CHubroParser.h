// The parser of a port that talks to the Hubro interface box, which carries several devices over one
// link in framed packets: "ZPN", a device id, a big-endian 16-bit length, the payload. It reassembles
// packets across reads, skips bytes outside packets, and appends each payload to the queue of the
// device the packet names; every device id is marked used. Called under the port's parser lock.
//
// Control packets (device id 0) are framed like every other packet: 6 + length bytes.
#pragma once

#include "CZPNParser.h"

class CHubroParser : public CZPNParser
{
public:
    static constexpr int kHeaderSize = 6;
    static constexpr int kControlDevice = 0;
    static constexpr int kPnpDevice = 255;

    explicit CHubroParser(int nTraceKey);

    // Delivers every complete packet of the bytes received so far; an incomplete packet at the end
    // (or the start of a magic) waits for the next call.
    void Parse(const void* pBytes, int nCount) override;

    // Appends the bytes to the reassembly buffer; true when everything in it forms complete packets
    // (bytes outside packets count as complete). At an incomplete packet it traces "Invalid length".
    bool IsValidPacket(const void* pBytes, int nCount);
    // Delivers the packets of a buffer of complete packets; a header or payload running past the end
    // of the buffer ends the walk.
    void ParseHBRPacket(const void* pBytes, int nCount);

    // Bytes kept for the next call (an incomplete packet).
    int GetPendingLength() const { return m_queueReassembly.GetLength(); }

private:
    // Length of the leading part of the buffer that holds only complete packets and skipped bytes;
    // *pbLengthShort tells whether the rest starts with a full magic (a packet not yet complete)
    // rather than a magic cut by the end of the buffer.
    static int CompleteLength(const unsigned char* pBytes, int nCount, bool* pbLengthShort);
    // Offset of the next packet header at or after nFrom, or of a magic cut by the end of the buffer;
    // nCount when there is neither.
    static int FindMagic(const unsigned char* pBytes, int nCount, int nFrom);
    void HandleControl(const unsigned char* pPayload, int nLength);

    CZPNQueue m_queueReassembly{CZPNQueue::kDefaultCapacity};
    // Length of the complete part found by the last IsValidPacket.
    int m_nCompleteLength = 0;
};
