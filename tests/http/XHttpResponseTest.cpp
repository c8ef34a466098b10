#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "XHttpResponse.h"

namespace {

// Puts the two process-wide settings to the given values for one test and back afterwards.
class ResponseSettings
{
public:
    ResponseSettings(const char* serverName, bool bAllowOrigin)
        : m_saved(XHttpResponse::GetServerName()), m_bSaved(XHttpResponse::GetAllowOrigin())
    {
        XHttpResponse::SetServerName(serverName);
        XHttpResponse::SetAllowOrigin(bAllowOrigin);
    }
    ~ResponseSettings()
    {
        XHttpResponse::SetServerName(m_saved);
        XHttpResponse::SetAllowOrigin(m_bSaved);
    }

private:
    XStringA m_saved;
    bool m_bSaved;
};

const char* const kDatePattern =
    "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
    "Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\r\n";

TEST(XHttpResponseTest, RendersTheApplicationAnswer)
{
    ResponseSettings settings("Ostra Server/1.0", true);
    XHttpResponse response;
    response.SetStatus(200);
    const std::string text = response.GetText().GetBuffer();
    const std::regex expected(std::string("HTTP/1\\.1 200 OK\r\nAccess-Control-Allow-Origin: \\*\r\n"
                                          "Server: Ostra Server/1\\.0\r\n") +
                              kDatePattern + "Content-Length: 2\r\n\r\n\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// A refused page is named alone in the cross-origin header; the body's type and length come last, by
// whichever call set them.
TEST(XHttpResponseTest, NamesOneOriginAndTellsTypeAndLength)
{
    ResponseSettings settings("", true);
    XHttpResponse response;
    response.AllowOnlyOrigin("https://shop.example");
    response.SetContentType("application/json");
    response.SetStatus(403);
    response.AppendBody("{\"a\":1}");
    const std::string text = response.GetText().GetBuffer();
    const std::regex expected(std::string("HTTP/1\\.1 403 Forbidden\r\nAccess-Control-Allow-Origin: "
                                          "https://shop\\.example\r\nVary: Origin\r\n") +
                              kDatePattern +
                              "Content-Type: application/json\r\nContent-Length: 9\r\n\r\n\\{\"a\":1\\}\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(XHttpResponseTest, LeavesOutUnsetHeaders)
{
    ResponseSettings settings("", false);
    XHttpResponse response;
    response.SetStatus(404);
    response.AddHeader("Content-Type: application/json");
    response.AppendBody("{\"a\":1}");
    const std::string text = response.GetText().GetBuffer();
    const std::regex expected(std::string("HTTP/1\\.1 404 Not Found\r\n") + kDatePattern +
                              "Content-Type: application/json\r\nContent-Length: 9\r\n\r\n\\{\"a\":1\\}\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(XHttpResponseTest, AnswersWithoutBodyEndWithTheHeaders)
{
    ResponseSettings settings("", false);
    for (int status : {204, 304}) {
        SCOPED_TRACE(status);
        XHttpResponse response;
        response.SetStatus(status);
        response.AppendBody("ignored");
        const std::string text = response.GetText().GetBuffer();
        const std::regex expected(std::string("HTTP/1\\.1 ") + XHttpResponse::StatusText(status).GetBuffer() +
                                  "\r\n" + kDatePattern + "\r\n");
        EXPECT_TRUE(std::regex_match(text, expected)) << text;
    }
}

TEST(XHttpResponseTest, StatusTexts)
{
    struct Case
    {
        int nCode;
        const char* text;
    };
    const Case cases[] = {{200, "200 OK"},
                          {203, "203 Partial"},
                          {302, "302 Redirection"},
                          {405, "405 Bad Method"},
                          {505, "505 Version Not Supported"},
                          {999, "999"},
                          {0, "0"},
                          {418, "418"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        EXPECT_EQ(XHttpResponse::StatusText(c.nCode), c.text);
    }
}

// A picture's bytes go out as they are, zero bytes included, and without the line end a text body gets.
TEST(XHttpResponseTest, BinaryBodyIsSentByteForByte)
{
    ResponseSettings settings("S", false);
    XHttpResponse response;
    response.SetStatus(200);
    response.SetContentType("image/png");
    const unsigned char picture[] = {0x89, 'P', 'N', 'G', 0x00, 0x0D, 0x0A, 0x00};
    response.AppendBodyBytes(picture, sizeof(picture));
    const XStringA text = response.GetText();
    const std::string sent(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()));
    const std::string body(reinterpret_cast<const char*>(picture), sizeof(picture));
    ASSERT_GE(sent.size(), body.size());
    EXPECT_EQ(body, sent.substr(sent.size() - body.size()));
    EXPECT_NE(std::string::npos, sent.find("Content-Type: image/png\r\nContent-Length: 8\r\n\r\n" + body));
}

}  // namespace
