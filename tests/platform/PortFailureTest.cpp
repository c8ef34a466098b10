#include <gtest/gtest.h>

#include <cerrno>

#include "PortFailure.h"

// Every row of the failure table the ports act on, read with either sign, and what an unlisted number
// gets.
TEST(PortFailureTest, EachErrorHasItsKindAndAction)
{
    struct Row
    {
        int nError;
        PortFailure kind;
        PortAction action;
        const char* pszText;
    };
    const Row rows[] = {
        {EAGAIN, PortFailure::kBusy, PortAction::kRetry, "busy"},
        {EWOULDBLOCK, PortFailure::kBusy, PortAction::kRetry, "busy"},
        {EINTR, PortFailure::kBusy, PortAction::kRetry, "busy"},
        {ENOBUFS, PortFailure::kBusy, PortAction::kRetry, "busy"},
        {EBUSY, PortFailure::kBusy, PortAction::kRetry, "busy"},
        {ETIMEDOUT, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {ENOSPC, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {ECONNREFUSED, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {EHOSTUNREACH, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {ENETUNREACH, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {ENETDOWN, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {EHOSTDOWN, PortFailure::kOffline, PortAction::kGoOffline, "off-line"},
        {EIO, PortFailure::kGone, PortAction::kReopen, "gone"},
        {ENODEV, PortFailure::kGone, PortAction::kReopen, "gone"},
        {ENXIO, PortFailure::kGone, PortAction::kReopen, "gone"},
        {ENOENT, PortFailure::kGone, PortAction::kReopen, "gone"},
        {ESHUTDOWN, PortFailure::kGone, PortAction::kReopen, "gone"},
        {EPIPE, PortFailure::kPeerClosed, PortAction::kReopen, "peer closed"},
        {ECONNRESET, PortFailure::kPeerClosed, PortAction::kReopen, "peer closed"},
        {ECONNABORTED, PortFailure::kPeerClosed, PortAction::kReopen, "peer closed"},
        {EBADF, PortFailure::kFatal, PortAction::kReopen, "failed"},
        {ECANCELED, PortFailure::kFatal, PortAction::kReopen, "failed"},
        {EACCES, PortFailure::kFatal, PortAction::kReopen, "failed"},
        {EPERM, PortFailure::kFatal, PortAction::kReopen, "failed"},
        {ENOTSOCK, PortFailure::kFatal, PortAction::kFail, "failed"},
        {EINVAL, PortFailure::kFatal, PortAction::kFail, "failed"},
        {EFAULT, PortFailure::kFatal, PortAction::kFail, "failed"},
        {EOPNOTSUPP, PortFailure::kFatal, PortAction::kFail, "failed"},
        // Not in the table: a fault no row foresaw takes the port off-line.
        {ENOTTY, PortFailure::kFatal, PortAction::kGoOffline, "failed"},
        {EISDIR, PortFailure::kFatal, PortAction::kGoOffline, "failed"},
        {0, PortFailure::kFatal, PortAction::kGoOffline, "failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nError);
        for (const int nError : {row.nError, -row.nError}) {
            EXPECT_EQ(row.kind, ClassifyPortError(nError));
            EXPECT_EQ(row.action, PortActionFor(nError));
        }
        EXPECT_STREQ(row.pszText, PortFailureText(row.kind));
    }
}
