// File test, paths and window placement.
#include "conversion/shell/basMisc.h"

#include "platform/win/files.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lirvane {

bool FileExists(const QString &path)
{
    return win::fileExists(path);
}

void CenterForm(QWidget *form, QWidget *owner)
{
    if (!form)
        return;
    QScreen *screen = form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    const float screenW = float(area.width());
    const float screenH = float(area.height());
    const QRect f = form->frameGeometry();
    const float w = float(f.width());
    const float h = float(f.height());

    float left;
    float top;
    if (!owner) {
        left = (screenW - w) / 2.0f;
        top = (screenH - h) / 2.0f;
    } else {
        const QRect o = owner->frameGeometry();
        left = (float(o.width()) - w) / 2.0f + float(o.x() - area.x());
        top = (float(o.height()) - h) / 2.0f + float(o.y() - area.y());
    }
    // A negative left becomes 0; otherwise a right edge past the screen's is
    // pulled back, which leaves a form wider than the screen with a negative
    // left edge.
    if (left < 0.0f)
        left = 0.0f;
    else if (left + w > screenW)
        left = screenW - w;
    if (top + h > screenH)
        top = screenH - h;
    form->move(area.x() + qRound(left), area.y() + qRound(top));
}

} // namespace lirvane
