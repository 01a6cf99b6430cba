/*
 * Turns byte counts into bar positions and size texts, smooths the shown percentage and finds the
 * icon file, keeping no state between calls.
 */
#include "services/update/applier/update_progress.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace orvu {

double smooth_progress_step(double shown, double target) {
    const double gap = target - shown;
    // Without this jump the bar would near its target but not land on it: from 0 toward 10 it
    // shows 1.4, then 2.604.
    if (std::abs(gap) < 0.04)
        return target;
    return shown + gap * 0.14;
}

double stage_progress(double p0, double p1, qint64 done, qint64 total) {
    total = std::max<qint64>(total, 1);
    // Needs |total| raised first, as clamp wants low <= high; 50 of 200 bytes across 10..60 gives
    // 22.5.
    done = std::clamp<qint64>(done, 0, total);
    return p0 + (p1 - p0) * static_cast<double>(done) / static_cast<double>(total);
}

QString update_size_mb(qint64 bytes) {
    // The cut at 10 is taken before rounding, so 9.96 shows as "10.0 MB".
    const double mb = static_cast<double>(std::max<qint64>(bytes, 0)) / 1048576.0;
    // QString::number never uses the locale: the mark is always a point.
    return QString::number(mb, 'f', mb >= 10.0 ? 0 : 1) + QStringLiteral(" MB");
}

QString update_size_text(qint64 done, qint64 total) {
    return update_size_mb(done) + QStringLiteral(" / ") + update_size_mb(total);
}

QString update_icon_path(const QString& install_dir) {
    const QDir dir(install_dir);
    for (const char* name : {"assets/icon.ico", "assets/icon.png", "icon.ico", "icon.png"}) {
        const QString path = dir.filePath(QLatin1String(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

}  // namespace orvu
