// The call tables against the operations they describe, on the emulator: every call's example succeeds,
// and every range the tables say is refused is refused exactly at its bounds, with a failure that names
// the argument. So the API reference generated from the tables tells the truth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLabelApiSet.h"
#include "CZPNJson.h"
#include "LabelControllerFixture.h"
#include "ResultCode.h"

namespace {

// The example's arguments as texts, as a job's array gives them.
std::vector<std::string> ExampleArguments(const LabelApiCall& call)
{
    CZPNJson json;
    EXPECT_TRUE(json.Parse(("{\"a\":" + std::string(call.pszExample) + "}").c_str())) << call.pszName;
    const XStringAList pieces = json.GetString("a").Split("|", true, false);
    std::vector<std::string> out;
    for (int i = 0; i < pieces.GetCount(); ++i) out.emplace_back(pieces.GetAt(i).GetBuffer());
    return out;
}

std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) text += argument + "|";
    return text;
}

// Examples that need what a plain emulator does not give: a file of this computer, a whole picture,
// status bytes the printer sends by itself.
bool NeedsMoreThanThePrinter(const LabelApiCall& call)
{
    const std::string name = call.pszName;
    return call.bReadsFile || name == "drawBitmap" || name == "ReadStatus";
}

class LabelApiTablesTest : public LabelControllerFixture
{
protected:
    int Run(bool bOldSet, const LabelApiCall& call, const std::vector<std::string>& arguments)
    {
        const std::string text = Joined(arguments);
        return bOldSet ? CallOld(call.pszName, text.c_str()) : CallNew(call.pszName, text.c_str());
    }

    void CheckSet(const CLabelApiSet& set, bool bOldSet)
    {
        ASSERT_TRUE(m_pController->Connect());
        for (const LabelApiCall& call : set.GetCalls()) {
            SCOPED_TRACE(call.pszName);
            if (NeedsMoreThanThePrinter(call)) continue;
            const std::vector<std::string> example = ExampleArguments(call);
            EXPECT_EQ(kResultSuccess, Run(bOldSet, call, example));
            for (int i = 0; i < call.GetArgumentCount() && i < static_cast<int>(example.size()); ++i) {
                const LabelApiArgument& argument = call.args[i];
                if (argument.rule != LabelRangeRule::kRefused) continue;
                SCOPED_TRACE(argument.pszName);
                std::vector<std::string> accepted;
                std::vector<std::string> refused;
                if (argument.pszChoices != nullptr) {
                    const XStringAList choices = XStringA(argument.pszChoices).Split(" ", true, false);
                    for (int k = 0; k < choices.GetCount(); ++k)
                        accepted.emplace_back(choices.GetAt(k).GetBuffer());
                    refused = {"?"};
                } else if (argument.chKind == 't') {
                    accepted = {std::string(static_cast<std::size_t>(argument.nMax), '1')};
                    refused = {std::string(static_cast<std::size_t>(argument.nMax) + 1, '1')};
                } else {
                    accepted = {std::to_string(argument.nMin), std::to_string(argument.nMax)};
                    refused = {std::to_string(argument.nMin - 1), std::to_string(argument.nMax + 1)};
                }
                for (const std::string& value : accepted) {
                    std::vector<std::string> arguments = example;
                    arguments[static_cast<std::size_t>(i)] = value;
                    EXPECT_EQ(kResultSuccess, Run(bOldSet, call, arguments)) << value.substr(0, 20);
                }
                for (const std::string& value : refused) {
                    std::vector<std::string> arguments = example;
                    arguments[static_cast<std::size_t>(i)] = value;
                    EXPECT_EQ(kResultError, Run(bOldSet, call, arguments)) << value.substr(0, 20);
                    const JobFailure failure = m_pController->TakeFailure();
                    EXPECT_STREQ(JobFailure::kArgument, failure.strKind.GetBuffer());
                    EXPECT_STREQ(argument.pszName, failure.strArgument.GetBuffer());
                }
            }
        }
        // What the calls buffered goes out with one print.
        m_pController->Disconnect();
    }
};

TEST_F(LabelApiTablesTest, SecondSetExamplesSucceedAndRefusedRangesHoldAtTheirBounds)
{
    CheckSet(GetNewApiSet(), false);
}

TEST_F(LabelApiTablesTest, FirstSetExamplesSucceedAndRefusedRangesHoldAtTheirBounds)
{
    CheckSet(GetOldApiSet(), true);
}

TEST_F(LabelApiTablesTest, ArgumentsAreNamedOnceEachAndMatchTheCounts)
{
    for (const CLabelApiSet* set : {&GetOldApiSet(), &GetNewApiSet()}) {
        for (const LabelApiCall& call : set->GetCalls()) {
            SCOPED_TRACE(call.pszName);
            const int nNamed = call.GetArgumentCount();
            if (call.nMaxCount != LabelApiCall::kAnyCount) EXPECT_EQ(call.nMaxCount, nNamed);
            for (int i = 0; i < nNamed; ++i) {
                for (int k = i + 1; k < nNamed; ++k) EXPECT_STRNE(call.args[i].pszName, call.args[k].pszName);
            }
        }
    }
}

}  // namespace
