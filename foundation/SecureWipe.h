// Overwrites memory that held text or device data with zeros before it is released; the one helper
// every buffer owner in the project calls. Safe from any thread.
#pragma once

#include <cstddef>

// Zeroes n bytes at p in a way the compiler may not drop; null or n == 0 does nothing.
void SecureWipe(void* p, std::size_t n);

// Zeroes and deletes a buffer made with new T[count].
template <class T>
void SecureDeleteArray(T* p, std::size_t count)
{
    if (p == nullptr) return;
    SecureWipe(p, count * sizeof(T));
    delete[] p;
}
