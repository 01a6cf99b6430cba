#pragma once
// Short real media for the demo panel, made once with ffmpeg into a cache
// folder: a faststart MP4 for films, another for episodes, an MPEG-TS for
// live channels.
#include <QString>
#include <QStringList>
#include <vector>

namespace orvu::demo {

enum MediaIndex { MEDIA_FILM = 0, MEDIA_EPISODE = 1, MEDIA_LIVE = 2, MEDIA_COUNT = 3 };

struct MediaFile {
    QString path;          // inside the cache folder
    QString content_type;  // "video/mp4", "video/x-matroska" or "video/mp2t"
};

// $XDG_CACHE_HOME/orvu-demo (default ~/.cache/orvu-demo).
QString demo_cache_dir();

// The ffmpeg arguments (no shell) that make media |index| of |seconds| into |out_path|.
QStringList ffmpeg_arguments(int index, int seconds, const QString& out_path);

// Makes the files that are missing (each written to "<name>.tmp" and renamed
// when ffmpeg succeeds). Returns the files in MediaIndex order; |error| gets
// ffmpeg's complaint when one could not be made (that entry's path is then empty).
std::vector<MediaFile> ensure_demo_media(const QString& cache_dir, int seconds, QString* error);

}  // namespace orvu::demo
