// The process-wide cutter setting, kept under one small lock so its three fields change together.
#include "AutoCutSetting.h"

#include <mutex>

namespace {

std::mutex g_mutexSetting;
AutoCutSetting g_setting;

}  // namespace

AutoCutSetting AutoCutSetting::Load()
{
    std::lock_guard<std::mutex> lock(g_mutexSetting);
    return g_setting;
}

void AutoCutSetting::Store(const AutoCutSetting& setting)
{
    std::lock_guard<std::mutex> lock(g_mutexSetting);
    g_setting = setting;
}

void AutoCutSetting::Reset()
{
    Store(AutoCutSetting());
}
