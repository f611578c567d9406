#pragma once
// Replacing a file's contents as one step, keeping what the file is: the new contents go into a
// temporary file beside it, created anew under a name no one can foresee (a link or a file that
// someone else put in the folder is never opened), which takes the old file's permission bits
// (and, where the user may give them, its owner and group) before any byte is written; Commit
// then puts it in place. A file with other hard links gets the new bytes copied in, so every
// name sees them; a symbolic link stays a link and its target gets the new contents. A writable
// file in a folder that takes no new file gets its new contents from a private temporary file
// in the temporary folder, written over it in place. A file the user may not write (one made
// read-only) is refused, as creating it anew would be, and nothing is written. Until Commit
// succeeds the old file keeps its bytes (a copy in place that fails puts them back), and a
// rewrite given up removes its temporary file. A name that holds a folder or anything else that
// is no file is refused at once.

#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

#include <cstddef>
#include <functional>
#include <memory>

// Fills a buffer with the random bytes a temporary file's name is made of.
using TRewriteRandomSource = std::function<void(unsigned char* Bytes, std::size_t Count)>;
// Puts Source in place of the system's random bytes (an empty Source puts the system's back) and
// answers the source it replaced: a test that knows the names a rewrite will try can plant
// something under them. Set while no rewrite runs.
TRewriteRandomSource SetRewriteRandomSource(TRewriteRandomSource Source);

class TFileRewrite {
public:
    // Creates the temporary file; a failure raises EOSError with the system's error code.
    explicit TFileRewrite(const String& FileName);
    ~TFileRewrite();
    TFileRewrite(const TFileRewrite&) = delete;
    TFileRewrite& operator=(const TFileRewrite&) = delete;

    // Where the new contents are written.
    THandleStream& Stream() { return *stream_; }
    // Puts the new contents in place; a failure raises EOSError with the system's error code and
    // leaves the old file with its old bytes.
    void Commit();

private:
    String target_;
    String temporary_;
    std::unique_ptr<THandleStream> stream_;
    bool replaces_ = false;
    bool linked_ = false;
    bool inPlace_ = false;  // the folder took no temporary file: written over the file itself
    bool committed_ = false;
};
