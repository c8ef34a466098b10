// The rendering in use and the one that stands in while none is installed.
#include "ILabelGraphics.h"

#include <atomic>

namespace {

// Draws nothing: every graphic operation fails until the image rendering is installed.
class CNoLabelGraphics final : public ILabelGraphics
{
public:
    bool DrawFile(const XStringA&, int, int, int, int, bool, CZPNQueue&) override { return false; }
    bool DrawBase64(const XStringA&, int, int, int, int, CZPNQueue&) override { return false; }
    bool DrawText(const XStringA&, int, int, const XStringA&, int, int, bool, bool, bool, bool, int,
                  CZPNQueue&) override
    {
        return false;
    }
};

CNoLabelGraphics g_noGraphics;
std::atomic<ILabelGraphics*> g_pGraphics{nullptr};

}  // namespace

ILabelGraphics& ILabelGraphics::Get()
{
    ILabelGraphics* pGraphics = g_pGraphics.load(std::memory_order_acquire);
    return pGraphics != nullptr ? *pGraphics : g_noGraphics;
}

void ILabelGraphics::Install(ILabelGraphics* pGraphics)
{
    g_pGraphics.store(pGraphics, std::memory_order_release);
}
