#include "support/media_fixtures.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace orvu::test {

namespace {

bool run_ffmpeg(const QStringList& output_args, const QString& path, int seconds) {
    QStringList args{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100"),
                     QStringLiteral("-t"), QString::number(seconds)};
    args << output_args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(60000)) {
        ffmpeg.kill();
        return false;
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

}  // namespace

bool make_faststart_mp4(const QString& path, int seconds) {
    return run_ffmpeg({QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                       QStringLiteral("+faststart")},
                      path, seconds);
}

bool make_mpegts(const QString& path, int seconds) {
    return run_ffmpeg({QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("4"),
                       QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("mpegts")},
                      path, seconds);
}

}  // namespace orvu::test
