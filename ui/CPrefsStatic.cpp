#include "CPrefsStatic.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int kTextInsetPx = 5;
constexpr int kSecondTextHeightPx = 14;

}  // namespace

const QColor CPrefsStatic::kHeaderTextColor(0, 123, 196);

CPrefsStatic::CPrefsStatic(QWidget* parent)
    : QWidget(parent), m_font(font()), m_colorText(palette().text().color())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CPrefsStatic::SetText(const QString& text)
{
    m_strText = text;
    update();
}

void CPrefsStatic::SetSecondText(const QString& text)
{
    m_strSecondText = text;
    update();
}

void CPrefsStatic::SetFontSpec(const QString& face, int heightPx, int weight)
{
    QFont font = this->font();
    if (!face.isEmpty()) font.setFamily(face);
    font.setPixelSize(heightPx);
    font.setWeight(static_cast<QFont::Weight>(weight));
    m_font = font;
    updateGeometry();
    update();
}

void CPrefsStatic::SetTextColor(const QColor& color)
{
    m_colorText = color;
    update();
}

void CPrefsStatic::SetBandColor(const QColor& color)
{
    m_colorBand = color;
    update();
}

void CPrefsStatic::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    updateGeometry();
    update();
}

void CPrefsStatic::SetHeaderStyle()
{
    // The desktop's own face at the header's size: a named Windows face would only fall back anyway.
    SetFontSpec(QString(), kHeaderHeightPx, kHeaderWeight);
    SetTextColor(kHeaderTextColor);
}

QSize CPrefsStatic::sizeHint() const
{
    const int textHeight = QFontMetrics(m_font).height();
    const int pictureHeight = m_picture.isNull() ? 0 : m_picture.height() / m_picture.devicePixelRatio();
    return QSize(200, std::max(textHeight, pictureHeight) + 2 * kTextInsetPx);
}

QColor CPrefsStatic::GetBandColor() const
{
    return m_colorBand.isValid() ? m_colorBand : palette().window().color();
}

void CPrefsStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();

    // The band fades from its colour at the left to the theme's base colour at the right.
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0.0, GetBandColor());
    gradient.setColorAt(1.0, palette().base().color());
    painter.fillRect(area, gradient);

    int left = kTextInsetPx;
    if (!m_picture.isNull()) {
        const int side = m_picture.height() / static_cast<int>(m_picture.devicePixelRatio());
        painter.drawPixmap(left, (area.height() - side) / 2, m_picture);
        left += m_picture.width() / static_cast<int>(m_picture.devicePixelRatio()) + kTextInsetPx;
    }
    painter.setFont(m_font);
    painter.setPen(m_colorText);
    painter.drawText(area.adjusted(left, 0, -kTextInsetPx, 0), Qt::AlignLeft | Qt::AlignVCenter, m_strText);

    if (!m_strSecondText.isEmpty()) {
        QFont secondFont = m_font;
        secondFont.setPixelSize(kSecondTextHeightPx);
        secondFont.setBold(true);
        painter.setFont(secondFont);
        painter.setPen(palette().highlight().color());
        painter.drawText(area.adjusted(0, 1, -kTextInsetPx - 1, 1), Qt::AlignRight | Qt::AlignVCenter,
                         m_strSecondText);
    }
}
