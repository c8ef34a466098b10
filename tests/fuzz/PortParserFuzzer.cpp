// Drives the device input parsers and the byte queue with bytes as a device would send them. The first
// byte seeds the sizes of the reads the rest is cut into. Besides the sanitizers, properties that must
// always hold are checked: the interface-box parser delivers the same bytes to every device however
// the stream is cut, the printer parser passes every byte through unchanged, and the byte queue behaves
// like a plain string under appends and takes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CHubroParser.h"
#include "CPrinterParser.h"
#include "CZPNQueue.h"

namespace {

constexpr int kTraceKey = 199;

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

std::string QueueBytes(const CZPNQueue& queue)
{
    return std::string(reinterpret_cast<const char*>(queue.GetData()),
                       static_cast<std::size_t>(queue.GetLength()));
}

// Read sizes from 1 to 64 bytes, from a small generator seeded by the first input byte.
std::vector<std::size_t> Cuts(std::uint8_t seed, std::size_t nTotal)
{
    std::vector<std::size_t> cuts;
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t nDone = 0; nDone < nTotal;) {
        state = state * 1103515245u + 12345u;
        const std::size_t nSize = std::min<std::size_t>(1 + (state >> 16) % 64, nTotal - nDone);
        cuts.push_back(nSize);
        nDone += nSize;
    }
    return cuts;
}

void FuzzHubro(const std::uint8_t* pData, std::size_t nSize, const std::vector<std::size_t>& cuts)
{
    CHubroParser whole(kTraceKey);
    whole.Parse(pData, static_cast<int>(nSize));
    CHubroParser pieces(kTraceKey);
    std::size_t nOffset = 0;
    for (std::size_t nCut : cuts) {
        pieces.Parse(pData + nOffset, static_cast<int>(nCut));
        nOffset += nCut;
    }
    for (int nId = 0; nId < CZPNParser::kDeviceMax; ++nId) {
        Check(QueueBytes(*whole.GetDeviceQueue(nId)) == QueueBytes(*pieces.GetDeviceQueue(nId)));
    }
    Check(whole.GetPendingLength() == pieces.GetPendingLength());
    Check(whole.GetPendingLength() <= static_cast<int>(nSize));

    // The packet walk alone, on a buffer that may end inside a packet.
    CHubroParser direct(kTraceKey);
    direct.ParseHBRPacket(pData, static_cast<int>(nSize));
}

void FuzzPrinter(const std::uint8_t* pData, std::size_t nSize, const std::vector<std::size_t>& cuts)
{
    CPrinterParser parser(kTraceKey);
    parser.SetUseDevice(0, true);
    parser.SetUseDevice(nSize > 0 ? pData[0] : 1, true);
    std::size_t nOffset = 0;
    for (std::size_t nCut : cuts) {
        parser.Parse(pData + nOffset, static_cast<int>(nCut));
        nOffset += nCut;
    }
    Check(QueueBytes(*parser.GetDeviceQueue(0)) == std::string(reinterpret_cast<const char*>(pData), nSize));
}

// Alternate appends and takes of the cut sizes, against a string doing the same.
void FuzzQueue(const std::uint8_t* pData, std::size_t nSize, const std::vector<std::size_t>& cuts)
{
    CZPNQueue queue(1 + (nSize % 70));
    std::string model;
    std::size_t nOffset = 0;
    std::vector<char> out(64);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const int nCut = static_cast<int>(cuts[i]);
        if (i % 3 == 2) {
            const int nTaken = queue.Take(out.data(), nCut);
            Check(nTaken == std::min(nCut, static_cast<int>(model.size())));
            Check(std::string(out.data(), static_cast<std::size_t>(nTaken)) ==
                  model.substr(0, static_cast<std::size_t>(nTaken)));
            model.erase(0, static_cast<std::size_t>(nTaken));
        } else {
            Check(queue.Append(pData + nOffset, nCut) == nCut);
            model.append(reinterpret_cast<const char*>(pData) + nOffset, cuts[i]);
        }
        nOffset += cuts[i];
        Check(QueueBytes(queue) == model);
        for (int nPos = queue.GetLength(); nPos < queue.GetCapacity(); ++nPos)
            Check(queue.GetData()[nPos] == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0) return 0;
    const std::vector<std::size_t> cuts = Cuts(pData[0], nSize - 1);
    FuzzHubro(pData + 1, nSize - 1, cuts);
    FuzzPrinter(pData + 1, nSize - 1, cuts);
    FuzzQueue(pData + 1, nSize - 1, cuts);
    return 0;
}
