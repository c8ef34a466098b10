#include "CTextPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

struct CTextPainter::Font
{
    QString text;
    QFont font;
};

CTextPainter::CTextPainter(const char16_t* text, const char16_t* faceName, int nPixelHeight, bool bBold,
                           bool bItalic, bool bUnderline)
    : m_pFont(std::make_unique<Font>())
{
    if (QGuiApplication::instance() == nullptr) return;
    m_pFont->text = QString::fromUtf16(text != nullptr ? text : u"");
    m_pFont->font.setFamily(QString::fromUtf16(faceName != nullptr ? faceName : u""));
    m_pFont->font.setPixelSize(nPixelHeight > 0 ? nPixelHeight : 1);
    m_pFont->font.setWeight(bBold ? QFont::Bold : QFont::Normal);
    m_pFont->font.setItalic(bItalic);
    m_pFont->font.setUnderline(bUnderline);
}

CTextPainter::~CTextPainter()
{
    // The text is wiped like any buffer that held text.
    if (!m_pFont->text.isEmpty()) m_pFont->text.fill(QChar(u'\0'));
}

bool CTextPainter::IsReady() const
{
    return QGuiApplication::instance() != nullptr && !m_pFont->text.isEmpty();
}

void CTextPainter::Measure(int& cx, int& cy) const
{
    const QFontMetrics metrics(m_pFont->font);
    cx = metrics.horizontalAdvance(m_pFont->text);
    cy = metrics.height();
}

int CTextPainter::MeasureLastCharacter() const
{
    const QString& text = m_pFont->text;
    if (text.isEmpty()) return 0;
    // A character outside the basic plane is the last two code units.
    int nStart = static_cast<int>(text.size()) - 1;
    if (nStart > 0 && text.at(nStart).isLowSurrogate() && text.at(nStart - 1).isHighSurrogate()) --nStart;
    return QFontMetrics(m_pFont->font).horizontalAdvance(text.mid(nStart));
}

bool CTextPainter::Draw(int nWidth, int nHeight, bool bOpaque, CPixelBuffer& out) const
{
    if (!IsReady() || !out.Allocate(nWidth, nHeight)) {
        out.Release();
        return false;
    }
    out.Fill(CPixelBuffer::kWhite);
    QImage target(reinterpret_cast<uchar*>(out.Data()), nWidth, nHeight, nWidth * 4, QImage::Format_RGB32);
    QPainter painter(&target);
    painter.setFont(m_pFont->font);
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(bOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter.drawText(0, QFontMetrics(m_pFont->font).ascent(), m_pFont->text);
    painter.end();
    return true;
}
