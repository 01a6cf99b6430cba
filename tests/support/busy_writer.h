#pragma once

#include "core/file_writer.h"

#include <mutex>
#include <QString>

namespace orvu::test {

// Queues a write of |path| that waits for |hold|, which the caller has
// locked: every write queued after it waits until |hold| is released.
inline void keep_writer_busy(FileWriter& writer, std::mutex& hold, const QString& path) {
    FileWriter::Write busy;
    busy.path = path;
    busy.data = "{}";
    busy.lock = &hold;
    writer.write(std::move(busy));
}

}  // namespace orvu::test
