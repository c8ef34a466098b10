#include "GuiRuntime.h"

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// QGuiApplication keeps references to its argument count and vector for its whole life.
int g_nArgc = 1;
char g_szProgram[] = "ostra-server";
char* g_argv[] = {g_szProgram, nullptr};
std::unique_ptr<QGuiApplication> g_pApplication;
// The runtime folder made for Qt when the session gave none; removed with the GUI object.
std::string g_strRuntimeFolder;

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Qt wants a private runtime folder and warns on every start when XDG_RUNTIME_DIR names none, as on a
// server started outside a login session. Such a process gets a fresh folder of its own (mode 0700).
void ProvideRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') return;
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = (temporary != nullptr && *temporary == '/') ? temporary : "/tmp";
    pattern += "/ostra-server-runtime-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (::mkdtemp(path.data()) == nullptr) return;
    g_strRuntimeFolder = path.data();
    ::setenv("XDG_RUNTIME_DIR", g_strRuntimeFolder.c_str(), 1);
}

void RemoveRuntimeFolder()
{
    if (g_strRuntimeFolder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_strRuntimeFolder, ignored);
    ::unsetenv("XDG_RUNTIME_DIR");
    g_strRuntimeFolder.clear();
}

}  // namespace

bool StartGuiRuntime(bool bHeadless)
{
    if (QGuiApplication::instance() != nullptr) return true;
    if ((bHeadless || !HasDisplay()) && std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ProvideRuntimeFolder();
    g_pApplication = std::make_unique<QGuiApplication>(g_nArgc, g_argv);
    return QGuiApplication::instance() != nullptr;
}

void StopGuiRuntime()
{
    g_pApplication.reset();
    RemoveRuntimeFolder();
}

bool IsGuiRuntimeRunning()
{
    return QGuiApplication::instance() != nullptr;
}
