/*
 * Exercises the journal that lets a restarted process learn which print jobs it had accepted but
 * not finished. One test hands journal text straight to the parser; the others write jobs to a
 * file in a temporary folder, let the journal object go out of scope, and open the same path again
 * as a new start would. The entries found are flattened into one string, so each expectation is a
 * single comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CJobJournal.h"
#include "TempFolder.h"

namespace {

// "id request printer queued|started", one per unfinished job, joined by "; ".
std::string Describe(const std::vector<CJobJournal::Entry>& entries)
{
    std::string text;
    for (const CJobJournal::Entry& entry : entries) {
        if (!text.empty()) text += "; ";
        text += std::string(entry.strResponseId.GetBuffer()) + " " + std::to_string(entry.nRequestId) + " " +
                entry.strPrinter.GetBuffer() + (entry.bStarted ? " started" : " queued");
    }
    return text;
}

// The unfinished jobs a start finds, by response identifier (a rewritten journal keeps no order).
std::vector<CJobJournal::Entry> OpenAgain(const std::string& path)
{
    // The journal lives only for this call, so each call stands for one whole start and end of a
    // process on that file.
    CJobJournal journal;
    std::vector<CJobJournal::Entry> unfinished;
    XStringA error;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is recorded
    // and the list is returned as Open left it.
    EXPECT_TRUE(journal.Open(path.c_str(), unfinished, error)) << error.GetBuffer();
    std::sort(unfinished.begin(), unfinished.end(),
              [](const auto& a, const auto& b) { return a.strResponseId < b.strResponseId; });
    return unfinished;
}

TEST(CJobJournalTest, ReadsTheJobsThatDidNotFinishAndNothingElse)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* unfinished;
    };
    // An A line holds identifier, request number and printer, and the printer takes the rest of
    // the line; S and F lines hold the identifier alone. In the cut line, "A EfGh 2 P" would pass
    // as a full record, and only its missing line end gives it away.
    const Row rows[] = {
        {"finished", "A AbCd 1 P1\nS AbCd\nF AbCd\n", ""},
        {"queued", "A AbCd 1 P1\n", "AbCd 1 P1 queued"},
        {"started, printer name with spaces", "A AbCd -3 Printer one\nS AbCd\n",
         "AbCd -3 Printer one started"},
        {"a last line cut by the crash", "A AbCd 1 P1\nA EfGh 2 P", "AbCd 1 P1 queued"},
        {"an end before its job is no end", "F AbCd\nA AbCd 1 P1\n", "AbCd 1 P1 queued"},
        {"lines that are no records",
         "garbage\nA\nA AbCd x P1\nA AbCd 1\nA Ab-d 1 P1\nA AbCd 99999999999 P1\nA AbCd 1 P\x01\nX AbCd\nF "
         "Zz\n"
         "A " +
             std::string(40, 'a') + " 1 P1\nA AbCd 1 " + std::string(600, 'p') + "\n",
         ""},
        {"in the order written", "A Aa 1 P1\nA Bb 2 P2\nF Aa\nA Cc 3 P1\n", "Bb 2 P2 queued; Cc 3 P1 queued"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.unfinished, Describe(CJobJournal::ReadUnfinished(row.text)));
    }
}

// A journal left as a killed process leaves it: the next start finds the jobs it did not finish, once.
TEST(CJobJournalTest, TheNextStartFindsTheUnfinishedJobsOnce)
{
    TempFolder folder;
    const std::string path = folder.File(CJobJournal::kFileName);
    {
        CJobJournal journal;
        // This start is over before the journal below opens the same path, so the two do not hold
        // the file together.
        EXPECT_EQ("", Describe(OpenAgain(path)));
        std::vector<CJobJournal::Entry> unfinished;
        XStringA error;
        ASSERT_TRUE(journal.Open(path.c_str(), unfinished, error));
        // The three jobs end in three states: Done gets an end, InHand only a start, Queued
        // neither, so the last two must be found.
        journal.Accepted("Printer1", "1", "Done");
        journal.Accepted("Printer1", "2", "InHand");
        journal.Accepted("Label Two", "3", "Queued");
        journal.Started("Done");
        journal.Finished("Done");
        journal.Started("InHand");
        // Jobs it never accepted (answered at the last start) are not written.
        journal.Finished("Unknown");
    }
    EXPECT_EQ("InHand 2 Printer1 started; Queued 3 Label Two queued", Describe(OpenAgain(path)));
    // The start above was already told of these jobs and accepted none itself, so the file must
    // now hold nothing unfinished.
    EXPECT_EQ("", Describe(OpenAgain(path)));
}

TEST(CJobJournalTest, AFullJournalIsMadeAgainWithItsUnfinishedJobs)
{
    TempFolder folder;
    const std::string path = folder.File(CJobJournal::kFileName);
    constexpr std::size_t kRoomBytes = 4096;
    {
        CJobJournal journal(kRoomBytes);
        std::vector<CJobJournal::Entry> unfinished;
        XStringA error;
        ASSERT_TRUE(journal.Open(path.c_str(), unfinished, error));
        // Written first and never finished, so its record and its started state survive only if
        // each rewrite carries them over.
        journal.Accepted("Printer1", "7", "Kept");
        journal.Started("Kept");
        for (int i = 0; i < 1000; ++i) {
            const XStringA id(("Job" + std::to_string(i)).c_str());
            journal.Accepted("Printer1", "1", id);
            // The last job, Job999, stays open, so a job accepted after many rewrites is checked
            // beside the oldest one.
            if (i < 999) journal.Finished(id);
        }
        // About 40 bytes a job came and went 1000 times; the file made again keeps its first room.
        EXPECT_EQ(kRoomBytes, TempFolder::Read(path).size());
    }
    EXPECT_EQ("Job999 1 Printer1 queued; Kept 7 Printer1 started", Describe(OpenAgain(path)));
}

}  // namespace
