#pragma once
// Media files made by ffmpeg at test time (a 320x240 test picture with a sine
// tone): a faststart MP4 (seekable over HTTP) and an MPEG-TS for live
// channels. ffmpeg runs with an argument list, never through a shell.
#include <QString>

namespace orvu::test {

// True when the file was written. |seconds| of media.
bool make_faststart_mp4(const QString& path, int seconds);
bool make_mpegts(const QString& path, int seconds);
// A Matroska file with two subtitle tracks, titled "English (Forced)" and
// "Türkçe" with their language codes, each showing one line for the whole
// length; the SubRip files it is made from are written next to it.
bool make_mkv_with_subtitles(const QString& path, int seconds);
// A SubRip file with one line from 0 s to |seconds|.
bool write_srt(const QString& path, const QString& line, int seconds);

}  // namespace orvu::test
