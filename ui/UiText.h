// Conversions between the project's strings and Qt's, and the program's artwork. The strings the
// windows show are kept as UTF-8 bytes in the configuration. Safe from any thread (the artwork needs
// the application object).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include "XStringA.h"

inline QString ToQString(const XStringA& text)
{
    return QString::fromUtf8(text.GetBuffer(), text.GetLength());
}

inline XStringA FromQString(const QString& text)
{
    return XStringA(text.toUtf8().constData());
}

// The application icon, rendered from its SVG at the sizes trays and window lists ask for.
QIcon GetAppIcon();
// The window background picture rendered at a size.
QPixmap GetBackgroundPicture(const QSize& size);
