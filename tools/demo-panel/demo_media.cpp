/*
 * Provides the film, episode and live clips, taking each from the cache folder or having ffmpeg
 * generate it from test patterns and tones. ensure_demo_media walks through the media indexes, and
 * for a clip not yet cached it runs ffmpeg with the list from ffmpeg_arguments. That function also
 * writes the film's subtitle files, so it needs the output folder to exist already. A clip is
 * built under a temporary name and renamed when complete, so a file under its final name counts as
 * finished.
 */
#include "demo_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace orvu::demo {

namespace {

// The length is part of the name, so another --seconds value misses the cache and makes new clips:
// film_60s_subs.mkv and film_90s_subs.mkv can lie side by side.
QString _file_name(int index, int seconds) {
    switch (index) {
        case MEDIA_FILM: return QStringLiteral("film_%1s_subs.mkv").arg(seconds);
        case MEDIA_EPISODE: return QStringLiteral("episode_%1s.mp4").arg(seconds);
        default: return QStringLiteral("live_%1s.ts").arg(seconds);
    }
}

// SubRip wants hours, minutes and seconds with two digits and a comma before the milliseconds:
// 3725 gives 01:02:05,000.
QString srt_time(int total_seconds) {
    return QStringLiteral("%1:%2:%3,000")
        .arg(total_seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(total_seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total_seconds % 60, 2, 10, QLatin1Char('0'));
}

// A SubRip file with one numbered line every 4 seconds.
bool write_demo_srt(const QString& path, const QString& text, int seconds) {
    QString body;
    int n = 1;
    // The last line is cut at the clip's end: for 10 seconds the lines start at 0, 4 and 8, and
    // the third ends at 10, not 12. The number n fills both %1, the cue's index, and %5, after the
    // text.
    for (int at = 0; at < seconds; at += 4, ++n)
        body += QStringLiteral("%1\n%2 --> %3\n%4 %5\n\n")
                    .arg(n)
                    .arg(srt_time(at), srt_time(std::min(seconds, at + 4)), text)
                    .arg(n);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body.toUtf8()) > 0;
}

}  // namespace

QString demo_cache_dir() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the result would depend on the directory the
    // program was started from.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir(QDir::homePath()).filePath(QStringLiteral(".cache"));
    return QDir(base).filePath(QStringLiteral("orvu-demo"));
}

// Not a pure function: for the film it writes two .srt files next to out_path, because ffmpeg
// reads them as inputs. Inputs come first in the list and output options after them, as ffmpeg
// applies options to the file that follows.
QStringList ffmpeg_arguments(int index, int seconds, const QString& out_path) {
    const QString dur = QString::number(seconds);
    // Film: moving test card with a tone; episode: colour bars with a lower tone;
    // live: a counting pattern, as MPEG-TS.
    const QString video = index == MEDIA_FILM      ? QStringLiteral("testsrc2=size=854x480:rate=25")
                          : index == MEDIA_EPISODE ? QStringLiteral("smptehdbars=size=854x480:rate=25")
                                                   : QStringLiteral("testsrc=size=854x480:rate=25");
    const QString audio = index == MEDIA_FILM      ? QStringLiteral("sine=frequency=440:sample_rate=48000")
                          : index == MEDIA_EPISODE ? QStringLiteral("sine=frequency=330:sample_rate=48000")
                                                   : QStringLiteral("sine=frequency=550:sample_rate=48000");
    // -y lets ffmpeg overwrite a .tmp file left by an interrupted run without asking.
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), video,
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), audio};
    // The film is Matroska with two SubRip tracks (Turkish and English) for
    // the player's subtitle menu and the live subtitle style.
    const QString dir = QFileInfo(out_path).absolutePath();
    const QString tr_srt = dir + QStringLiteral("/demo_tr.srt");
    const QString en_srt = dir + QStringLiteral("/demo_en.srt");
    const bool subs = index == MEDIA_FILM && write_demo_srt(tr_srt, QString::fromUtf8("Türkçe altyazı satırı"), seconds) &&
                      write_demo_srt(en_srt, QStringLiteral("English subtitle line"), seconds);
    // Inputs are numbered in order: 0 picture, 1 tone, 2 Turkish, 3 English. By default ffmpeg
    // would take just one subtitle track, and a single -map turns its own choice off, so picture
    // and sound are mapped too.
    if (subs)
        args << QStringLiteral("-i") << tr_srt << QStringLiteral("-i") << en_srt << QStringLiteral("-map")
             << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-map")
             << QStringLiteral("2:s") << QStringLiteral("-map") << QStringLiteral("3:s") << QStringLiteral("-c:s")
             << QStringLiteral("srt") << QStringLiteral("-metadata:s:s:0") << QStringLiteral("language=tur")
             << QStringLiteral("-metadata:s:s:1") << QStringLiteral("language=eng");
    // The generated sources have no end, so -t is what stops the encoding. At 25 frames a second,
    // -g 50 puts a keyframe at least every 2 seconds, which gives seeking its entry points.
    args << QStringList{QStringLiteral("-t"), dur, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                        QStringLiteral("-g"), QStringLiteral("50"),
                        QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k")};
    // The container is named for each kind because out_path ends in .tmp, from which ffmpeg could
    // not tell the format.
    if (index == MEDIA_LIVE)
        args << QStringLiteral("-f") << QStringLiteral("mpegts");
    else if (index == MEDIA_FILM)
        args << QStringLiteral("-f") << QStringLiteral("matroska");
    else
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-f")
             << QStringLiteral("mp4");
    args << out_path;
    return args;
}

std::vector<MediaFile> ensure_demo_media(const QString& cache_dir, int seconds, QString* error) {
    std::vector<MediaFile> out(MEDIA_COUNT);
    QDir().mkpath(cache_dir);
    for (int i = 0; i < MEDIA_COUNT; ++i) {
        const QString target = QDir(cache_dir).filePath(_file_name(i, seconds));
        out[static_cast<size_t>(i)].content_type =
            i == MEDIA_LIVE   ? QStringLiteral("video/mp2t")
            : i == MEDIA_FILM ? QStringLiteral("video/x-matroska")
                              : QStringLiteral("video/mp4");
        // size() is 0 for a missing file as well, so missing and empty files are both made anew.
        if (QFileInfo(target).size() > 0) {
            out[static_cast<size_t>(i)].path = target;
            continue;
        }
        const QString tmp = target + QStringLiteral(".tmp");
        std::fprintf(stderr, "making %s with ffmpeg...\n", qPrintable(QFileInfo(target).fileName()));
        QProcess ff;
        // ffmpeg writes its messages to stderr; merging the channels lets readAll() below pick
        // them up for the error text.
        ff.setProcessChannelMode(QProcess::MergedChannels);
        ff.start(QStringLiteral("ffmpeg"), ffmpeg_arguments(i, seconds, tmp));
        // Waits up to three minutes per clip. False covers both a timeout and an ffmpeg that did
        // not start, and errorString() then supplies the reason.
        const bool ran = ff.waitForFinished(180000);
        if (!ran || ff.exitStatus() != QProcess::NormalExit || ff.exitCode() != 0 || QFileInfo(tmp).size() == 0) {
            if (error)
                *error = QStringLiteral("ffmpeg could not make %1: %2")
                             .arg(QFileInfo(target).fileName(),
                                  ran ? QString::fromLocal8Bit(ff.readAll()).trimmed() : ff.errorString());
            QFile::remove(tmp);
            continue;
        }
        // QFile::rename does not replace an existing file, so an empty leftover has to go first.
        QFile::remove(target);
        if (!QFile::rename(tmp, target)) {
            if (error)
                *error = QStringLiteral("cannot move %1 into place").arg(tmp);
            QFile::remove(tmp);
            continue;
        }
        out[static_cast<size_t>(i)].path = target;
    }
    return out;
}

}  // namespace orvu::demo
