#include "GuiRuntime.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace {

// QGuiApplication keeps references to its argument count and vector for its whole life.
int g_nArgc = 1;
char g_szProgram[] = "ostra-server";
char* g_argv[] = {g_szProgram, nullptr};
std::unique_ptr<QGuiApplication> g_pApplication;

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

bool StartGuiRuntime(bool bHeadless)
{
    if (QGuiApplication::instance() != nullptr) return true;
    if ((bHeadless || !HasDisplay()) && std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_pApplication = std::make_unique<QGuiApplication>(g_nArgc, g_argv);
    return QGuiApplication::instance() != nullptr;
}

void StopGuiRuntime()
{
    g_pApplication.reset();
}

bool IsGuiRuntimeRunning()
{
    return QGuiApplication::instance() != nullptr;
}
