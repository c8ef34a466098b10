#include "CHubroParser.h"

#include "Trace.h"

namespace {

constexpr unsigned char kMagic0 = 0x5A;  // 'Z'
constexpr unsigned char kMagic1 = 0x50;  // 'P'
constexpr unsigned char kMagic2 = 0x4E;  // 'N'

// Commands of a control packet (device id 0), in its first payload byte.
constexpr unsigned char kControlSend = 0x73;  // 's': device id, one unused byte, data for that device
constexpr unsigned char kControlSetT = 0x74;  // 't': device id and a value; nothing to deliver
constexpr unsigned char kControlSetU = 0x75;  // 'u': two values; nothing to deliver
constexpr int kControlSendHeader = 3;

int PayloadLength(const unsigned char* pHeader)
{
    return (pHeader[4] << 8) | pHeader[5];
}

}  // namespace

CHubroParser::CHubroParser(int nTraceKey) : CZPNParser(nTraceKey)
{
    m_bUseDevice.fill(true);
}

void CHubroParser::Parse(const void* pBytes, int nCount)
{
    IsValidPacket(pBytes, nCount);
    if (m_nCompleteLength == 0) return;
    // Hand the complete packets over and keep only what follows them: a stream whose reads always
    // end inside a packet still has its earlier packets delivered at once.
    CZPNQueue chunk(m_nCompleteLength);
    m_queueReassembly.TakeInto(chunk, m_nCompleteLength);
    m_nCompleteLength = 0;
    if (m_queueReassembly.IsEmpty() && m_queueReassembly.GetCapacity() > CZPNQueue::kDefaultCapacity) {
        m_queueReassembly.Reset(CZPNQueue::kDefaultCapacity);
    }
    ParseHBRPacket(chunk.GetData(), chunk.GetLength());
}

bool CHubroParser::IsValidPacket(const void* pBytes, int nCount)
{
    m_queueReassembly.Append(pBytes, nCount);
    bool bLengthShort = false;
    const int nLength = m_queueReassembly.GetLength();
    m_nCompleteLength = CompleteLength(m_queueReassembly.GetData(), nLength, &bLengthShort);
    if (bLengthShort) TRACE_DEVICE_ERROR(m_nTraceKey, "CHubroParser::IsValidPacket", "Invalid length");
    return m_nCompleteLength == nLength;
}

void CHubroParser::ParseHBRPacket(const void* pBytes, int nCount)
{
    if (pBytes == nullptr || nCount <= 0) return;
    const auto* pData = static_cast<const unsigned char*>(pBytes);
    int nPos = 0;
    for (;;) {
        const int nStart = FindMagic(pData, nCount, nPos);
        if (nCount - nStart < kHeaderSize) return;
        const int nLength = PayloadLength(pData + nStart);
        if (nCount - nStart - kHeaderSize < nLength) return;
        const int nDeviceId = pData[nStart + 3];
        const unsigned char* pPayload = pData + nStart + kHeaderSize;
        if (nDeviceId == kPnpDevice) {
            TRACE_DEVICE(m_nTraceKey, "CHubroParser::ParseHBRPacket", "Fire Pnp Event");
        } else if (nDeviceId == kControlDevice) {
            HandleControl(pPayload, nLength);
        } else {
            EnqueueData(nDeviceId, pPayload, nLength);
        }
        nPos = nStart + kHeaderSize + nLength;
    }
}

void CHubroParser::HandleControl(const unsigned char* pPayload, int nLength)
{
    if (nLength < 1) return;
    switch (pPayload[0]) {
        case kControlSend:
            if (nLength > kControlSendHeader) {
                EnqueueData(pPayload[1], pPayload + kControlSendHeader, nLength - kControlSendHeader);
            }
            break;
        case kControlSetT:
        case kControlSetU:
            break;
        default:
            EnqueueData(kControlDevice, pPayload, nLength);
            break;
    }
}

int CHubroParser::FindMagic(const unsigned char* pBytes, int nCount, int nFrom)
{
    // A mismatch moves on by one byte only, so a stray 'Z' just before a real magic does not hide it.
    for (int i = nFrom; i < nCount; ++i) {
        if (pBytes[i] != kMagic0) continue;
        if (i + 1 == nCount) return i;
        if (pBytes[i + 1] != kMagic1) continue;
        if (i + 2 == nCount) return i;
        if (pBytes[i + 2] == kMagic2) return i;
    }
    return nCount;
}

int CHubroParser::CompleteLength(const unsigned char* pBytes, int nCount, bool* pbLengthShort)
{
    *pbLengthShort = false;
    int nPos = 0;
    for (;;) {
        const int nStart = FindMagic(pBytes, nCount, nPos);
        const int nRemaining = nCount - nStart;
        // Nothing but skipped bytes left, or a magic cut by the end: wait for its rest without a word.
        if (nRemaining < 3) return nStart;
        if (nRemaining < kHeaderSize || nRemaining - kHeaderSize < PayloadLength(pBytes + nStart)) {
            *pbLengthShort = true;
            return nStart;
        }
        nPos = nStart + kHeaderSize + PayloadLength(pBytes + nStart);
    }
}
