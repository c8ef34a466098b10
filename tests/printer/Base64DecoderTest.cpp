/*
 * Checks the Base64 decoder at both of its entry points: the length computed from a text alone,
 * and the decoding, which must produce just that many bytes. A text that fails is refused as a
 * whole, with a result of 0, an emptied output and a trace line.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base64Decoder.h"
#include "Trace.h"
#include "TraceCapture.h"

namespace {

TEST(Base64DecoderTest, LengthRule)
{
    // Six bits a character ahead of the padding, rounded down to whole bytes: "QUJDRA" holds 36
    // bits, so 4 bytes; "QQ" holds 12, so 1.
    const struct
    {
        const char* text;
        int nLength;
    } cases[] = {
        {"QUJDRA==", 4}, {"QUJDREU=", 5}, {"QUJDREVG", 6}, {"QQ", 1}, {"", 0}, {"=", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64DecodedLength(c.text, static_cast<int>(std::char_traits<char>::length(c.text))),
                  c.nLength);
    }
}

TEST(Base64DecoderTest, DecodesPaddedText)
{
    const struct
    {
        const char* text;
        // A std::string with a given length, because the bytes of "AP8=" begin with a null.
        std::string decoded;
    } cases[] = {{"QUJDRA==", "ABCD"},
                 {"QUJDREU=", "ABCDE"},
                 {"QUJDREVG", "ABCDEF"},
                 {"AP8=", std::string("\x00\xff", 2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<unsigned char> out;
        ASSERT_EQ(DecodeBase64(c.text, out), static_cast<int>(c.decoded.size()));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.decoded);
    }
}

TEST(Base64DecoderTest, TextsThatDoNotDecodeToTheirLengthAreRefused)
{
    TraceCapture trace(kMainTraceKey);
    for (const char* text : {"QUJD*A==", "QUJD\nQUJD", "QUJDRA", "QUJD RA==", "="}) {
        SCOPED_TRACE(text);
        // Filled beforehand, so that a refusal which left old bytes behind would show.
        std::vector<unsigned char> out{1, 2, 3};
        EXPECT_EQ(DecodeBase64(text, out), 0);
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(trace.Count("DecodeBase64"), 5);
    std::vector<unsigned char> out;
    EXPECT_EQ(DecodeBase64("", out), 0);
}

TEST(Base64DecoderTest, TextOver64MiBIsRefusedBeforeDecoding)
{
    TraceCapture trace(kMainTraceKey);
    XStringA text;
    text.Append(std::string(static_cast<std::size_t>(kMaxBase64Length) + 4, 'A').c_str());
    std::vector<unsigned char> out;
    EXPECT_EQ(DecodeBase64(text, out), 0);
    EXPECT_EQ(trace.Count("over the limit"), 1);
}

}  // namespace
