// The lazily made process-wide instance of a class T that derives from XSingleton<T>. GetInstance is
// safe from any thread: two threads asking at once get the same single instance.
//
// The first creation registers a handler run at process exit that deletes the instance. An owner may
// delete the instance earlier (ReleaseInstance, or delete on the pointer): the destructor clears the
// pointer, so the exit handler then finds nothing, and a later GetInstance makes a new one.
#pragma once

#include <atomic>
#include <cstdlib>
#include <mutex>

template <class T>
class XSingleton
{
public:
    static T* GetInstance()
    {
        XSingleton* instance = s_pInstance.load(std::memory_order_acquire);
        if (instance != nullptr) return static_cast<T*>(instance);
        std::lock_guard<std::mutex> lock(s_mutexInstance);
        instance = s_pInstance.load(std::memory_order_relaxed);
        if (instance == nullptr) {
            instance = new T();
            s_pInstance.store(instance, std::memory_order_release);
            if (!s_bExitHandlerSet) {
                s_bExitHandlerSet = true;
                std::atexit(&XSingleton::DeleteAtExit);
            }
        }
        return static_cast<T*>(instance);
    }

    // Deletes the instance now, when there is one.
    // REQUIRES: no other thread still uses the instance.
    static void ReleaseInstance() { delete s_pInstance.exchange(nullptr); }

    // True while an instance exists; makes none.
    static bool HasInstance() { return s_pInstance.load() != nullptr; }

protected:
    XSingleton() = default;
    virtual ~XSingleton()
    {
        // Deleted by hand: forget it so that the exit handler does not delete it again.
        XSingleton* self = this;
        s_pInstance.compare_exchange_strong(self, nullptr);
    }
    XSingleton(const XSingleton&) = delete;
    XSingleton& operator=(const XSingleton&) = delete;

private:
    static void DeleteAtExit() { ReleaseInstance(); }

    inline static std::mutex s_mutexInstance;
    inline static bool s_bExitHandlerSet = false;
    // Kept as the base pointer so that the destructor can compare it with this after T's part is gone.
    inline static std::atomic<XSingleton*> s_pInstance{nullptr};
};
