#pragma once
// Media files made by ffmpeg at test time (a 320x240 test picture with a sine
// tone): a faststart MP4 (seekable over HTTP) and an MPEG-TS for live
// channels. ffmpeg runs with an argument list, never through a shell.
#include <QString>

namespace orvu::test {

// True when the file was written. |seconds| of media.
bool make_faststart_mp4(const QString& path, int seconds);
bool make_mpegts(const QString& path, int seconds);

}  // namespace orvu::test
