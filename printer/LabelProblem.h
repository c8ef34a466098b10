// Why a printer operation failed when its values were not the cause: bytes that did not reach the
// printer, a file or a picture that could not be read, a file the settings keep from the job. The driver
// notes the last one; the API sets turn it into the failure reason of a call. Plain values; any thread.
#pragma once

enum class LabelProblem {
    kNone,
    kNotWritten,         // the port was not connected, or took fewer bytes than it was given
    kFileUnreadable,     // a file named by the job is missing, not a regular file, unreadable, empty or too
                         // large
    kPictureUnreadable,  // picture data that does not decode, or cannot be drawn at the asked width
    kFileOutside,        // a file named by the job lies outside the folders that file calls may read
};
