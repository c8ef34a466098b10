/*
 * Zeroes memory with explicit_bzero, since compilers may drop a final memset.
 */
#include "SecureWipe.h"

#include <cstring>

void SecureWipe(void* p, std::size_t n)
{
    if (p == nullptr || n == 0) return;
    explicit_bzero(p, n);
}
