/*
 * Turns Base64 text into bytes and accepts them only when their count matches the one computed
 * from the text's length and padding. The text passes the size checks first, then an OpenSSL
 * filter stacked on a memory source. A refused text leaves the caller's vector empty.
 */
#include "Base64Decoder.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>
#include <new>

#include "SecureWipe.h"
#include "Trace.h"

namespace {

struct BioFree
{
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};

// Wipes first because clear() only sets the size to 0 and leaves the old bytes in the vector's
// storage.
void Discard(std::vector<unsigned char>& out)
{
    SecureWipe(out.data(), out.size());
    out.clear();
}

}  // namespace

int Base64DecodedLength(const char* pText, int nLength)
{
    if (pText == nullptr || nLength <= 0) return 0;
    int nPad = 0;
    if (pText[nLength - 1] == '=') nPad = (nLength >= 2 && pText[nLength - 2] == '=') ? 2 : 1;
    // Computed as long long because 3 x nLength leaves the int range above about 715 million.
    // Eight characters ending in "==" give 6 - 2 = 4; a lone "=" gives 0 - 1, returned as 0.
    const long long nDecoded = 3LL * nLength / 4 - nPad;
    return nDecoded > 0 ? static_cast<int>(nDecoded) : 0;
}

int DecodeBase64(const XStringA& text, std::vector<unsigned char>& out)
{
    Discard(out);
    const int nLength = text.GetLength();
    if (nLength == 0) return 0;
    if (nLength > kMaxBase64Length) {
        TRACE_ERROR("DecodeBase64", "Base64 text of %d characters is over the limit of %d", nLength,
                    kMaxBase64Length);
        return 0;
    }
    const int nExpected = Base64DecodedLength(text.GetBuffer(), nLength);
    if (nExpected == 0) {
        TRACE_ERROR("DecodeBase64", "Base64 text of %d characters holds no bytes", nLength);
        return 0;
    }

    std::unique_ptr<BIO, BioFree> source(BIO_new_mem_buf(text.GetBuffer(), nLength));
    BIO* pBase64 = BIO_new(BIO_f_base64());
    if (source == nullptr || pBase64 == nullptr) {
        BIO_free(pBase64);
        TRACE_ERROR("DecodeBase64", "no Base64 decoder");
        return 0;
    }
    BIO_set_flags(pBase64, BIO_FLAGS_BASE64_NO_NL);
    // From here chain owns both BIOs: release() gives up the source so that it is freed once, with
    // the filter.
    std::unique_ptr<BIO, BioFree> chain(BIO_push(pBase64, source.release()));

    try {
        // One spare byte shows a text that decodes to more than its size promises.
        out.resize(static_cast<std::size_t>(nExpected) + 1);
    } catch (const std::bad_alloc&) {
        TRACE_ERROR("DecodeBase64", "no memory for %d bytes", nExpected);
        return 0;
    }
    int nTotal = 0;
    while (nTotal < nExpected + 1) {
        const int nRead = BIO_read(chain.get(), out.data() + nTotal, nExpected + 1 - nTotal);
        if (nRead <= 0) break;
        nTotal += nRead;
    }
    // A smaller count means decoding stopped early; nExpected + 1 means the spare byte was filled
    // too.
    if (nTotal != nExpected) {
        TRACE_ERROR("DecodeBase64", "Base64 text of %d characters decodes to %d bytes, not %d", nLength,
                    nTotal, nExpected);
        Discard(out);
        return 0;
    }
    out.resize(static_cast<std::size_t>(nExpected));
    return nExpected;
}
