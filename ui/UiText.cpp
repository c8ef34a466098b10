#include "UiText.h"

#include <QPainter>
#include <QSvgRenderer>

// The artwork is compiled into this static library, whose resources are registered on first use.
static void InitArtwork()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(ostra_ui);
        return true;
    }();
    (void)registered;
}

namespace {

QPixmap RenderSvg(const QString& resource, const QSize& size)
{
    InitArtwork();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

QIcon GetAppIcon()
{
    // Rendered here rather than by an icon plugin, so that the icon shows wherever Qt SVG is linked.
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(RenderSvg(QStringLiteral(":/ostra/ostra-server.svg"), QSize(side, side)));
    return icon;
}

QPixmap GetBackgroundPicture(const QSize& size)
{
    return RenderSvg(QStringLiteral(":/ostra/ostra-header.svg"), size);
}
