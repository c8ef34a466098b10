#include <gtest/gtest.h>

#include <string>

#include "CDeviceManager.h"
#include "ResultCode.h"

namespace {

TEST(CDeviceManagerTest, ShortAnswerCarriesTheWordOfEveryCode)
{
    const char* const words[] = {"ready",           "progress",
                                 "success",         "error",
                                 "duplicated",      "not found match device",
                                 "error json data", "invalid json data",
                                 "timeout",         "not Supported MSR"};
    for (int code = 0; code < kResultCodeCount; ++code) {
        SCOPED_TRACE(code);
        const std::string expected = std::string("{\"RequestID\":0,\"Result\":\"") + words[code] + "\"}";
        EXPECT_EQ(expected, CDeviceManager::MakeShortResponse(code).GetBuffer());
    }
    // A code nobody should produce still gives a word a client can read.
    EXPECT_STREQ("{\"RequestID\":0,\"Result\":\"error\"}", CDeviceManager::MakeShortResponse(10).GetBuffer());
    EXPECT_STREQ("{\"RequestID\":0,\"Result\":\"error\"}", CDeviceManager::MakeShortResponse(-1).GetBuffer());
}

TEST(CDeviceManagerTest, FullAnswerInsertsIdentifiersAsTheyStand)
{
    EXPECT_STREQ("{\"RequestID\":7,\"ResponseID\":\"AbCdEfGh\",\"Result\":\"error\"}",
                 CDeviceManager::MakeResponseBody(kResultError, 7, "AbCdEfGh").GetBuffer());
    EXPECT_STREQ("{\"RequestID\":-3,\"ResponseID\":\"Ab\"Cd\",\"Result\":\"ready\"}",
                 CDeviceManager::MakeResponseBody(kResultReady, -3, "Ab\"Cd").GetBuffer());
}

}  // namespace
