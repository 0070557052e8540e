// Opens several files below a scanned folder and reads the first bytes of each in a
// few system calls, where the system can (Linux, through io_uring). A thread that reads
// many small files from memory spends most of its time entering and leaving the
// kernel, three times a file (open, read, close); a batch of files costs three entries
// in all. Only what needs no waiting is done: a file whose names are not all in memory
// is not opened, one whose first bytes are not in memory is opened but not read, and
// its reader does the rest the usual way, waiting as it would have. A file the batch
// could not open for any other reason is opened the usual way too, so that the usual
// way reports the failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/byte_source.h"
#include "platform/input_stream.h"
#include "platform/platform.h"

namespace korvane::platform {

class FileBatch {
public:
    // Files in one batch at most.
    static constexpr std::size_t kMostFiles = 32;
    // The bytes read from the start of each file: one buffer of an InputStream.
    static constexpr std::size_t kStartBytes = InputStream::kBufferSize;

    // Nothing is asked of the system before the first Start.
    explicit FileBatch(const ScanRoot& root);
    // Closes the files of the last batch.
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Whether batches can be had here: false where the system has no io_uring (or
    // refuses it), or the folder has no handle to open files below. Asks the system
    // on the first call only.
    bool Usable();

    // Closes the last batch's files, then opens the files whose paths below the folder
    // are `below` (at most kMostFiles; "/" between folders) and reads the first
    // kStartBytes of each. False when batches cannot be had (nothing was opened).
    bool Start(std::span<const std::string* const> below);

    // The i-th file of the batch as a byte source, or null when the batch did not open
    // it; valid until the next Start.
    ByteSource* File(std::size_t i);
    // The bytes read from the start of the i-th file without waiting (fewer than
    // kStartBytes when the system gave fewer, none when it is empty); false when they
    // were not read, and `bytes` is left as it was.
    bool StartBytes(std::size_t i, std::span<const std::uint8_t>& bytes) const;

private:
    struct State;
    const ScanRoot& root_;
    std::unique_ptr<State> state_;
    bool tried_ = false;
};

}  // namespace korvane::platform
