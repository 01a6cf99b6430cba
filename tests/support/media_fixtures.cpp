/*
 * Builds media by running ffmpeg as a child process and reports success as a bool. Picture and
 * tone come from ffmpeg's own generators, so no input media is needed. The MP4 and MPEG-TS makers
 * hand only their codec and container arguments to a shared helper; the Matroska maker first
 * writes two SubRip files and passes a full argument list. A call blocks until ffmpeg ends or 60
 * seconds have passed.
 */
#include "support/media_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace orvu::test {

namespace {

bool run_ffmpeg_args(const QStringList& args) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Also false when ffmpeg could not be started, so a machine without it gives false here.
    if (!ffmpeg.waitForFinished(60000)) {
        ffmpeg.kill();
        return false;
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// ffmpeg applies options to the next file named, so |output_args| must stand after both inputs and
// right before |path|. An existing file is overwritten (-y).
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

bool write_srt(const QString& path, const QString& line, int seconds) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // |seconds| must stay below 60: 5 gives "00:00:05,000", and nothing carries into the minutes.
    const QString text = QStringLiteral("1\n00:00:00,000 --> 00:00:%1,000\n%2\n\n")
                             .arg(seconds, 2, 10, QLatin1Char('0'))
                             .arg(line);
    return file.write(text.toUtf8()) > 0;
}

bool make_mkv_with_subtitles(const QString& path, int seconds) {
    // The subtitle file names are fixed, so a second call in the same folder overwrites them.
    const QString dir = QFileInfo(path).absolutePath();
    const QString en = dir + QStringLiteral("/fixture_en.srt");
    const QString tr = dir + QStringLiteral("/fixture_tr.srt");
    if (!write_srt(en, QStringLiteral("Forced line"), seconds) || !write_srt(tr, QString::fromUtf8("Türkçe satır"), seconds))
        return false;
    // Inputs count in the order of -i: 0 the picture, 1 the tone, 2 and 3 the subtitles. The -map
    // list is needed because ffmpeg by itself takes at most one subtitle stream. s:s:0 and s:s:1
    // count the subtitle tracks of the output.
    const QStringList args{
        QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100"),
        QStringLiteral("-i"), en, QStringLiteral("-i"), tr,
        QStringLiteral("-t"), QString::number(seconds),
        QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
        QStringLiteral("-map"), QStringLiteral("2:s"), QStringLiteral("-map"), QStringLiteral("3:s"),
        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
        QStringLiteral("-c:s"), QStringLiteral("srt"),
        QStringLiteral("-metadata:s:s:0"), QStringLiteral("language=eng"),
        QStringLiteral("-metadata:s:s:0"), QStringLiteral("title=English (Forced)"),
        QStringLiteral("-metadata:s:s:1"), QStringLiteral("language=tur"),
        QStringLiteral("-metadata:s:s:1"), QString::fromUtf8("title=Türkçe"),
        path};
    return run_ffmpeg_args(args) && QFileInfo(path).size() > 0;
}

bool make_faststart_mp4(const QString& path, int seconds) {
    // +faststart moves the index in front of the media data, so a player need not fetch the file's
    // end first.
    return run_ffmpeg({QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                       QStringLiteral("+faststart")},
                      path, seconds);
}

bool make_mpegts(const QString& path, int seconds) {
    // -f names the container, so the result does not depend on the extension of |path|.
    return run_ffmpeg({QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("4"),
                       QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("mpegts")},
                      path, seconds);
}

}  // namespace orvu::test
