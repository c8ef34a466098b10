// The header label of the program's windows: a band with a horizontal gradient, a text at its left in
// its own font and colour, and an optional second text at its right. Setting a text repaints it.
// User-interface thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class CPrefsStatic : public QWidget
{
public:
    // The header style the windows share: bold, 15 pixels high, in the program's blue.
    static constexpr int kHeaderHeightPx = 15;
    static constexpr int kHeaderWeight = 700;
    static const QColor kHeaderTextColor;

    explicit CPrefsStatic(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString GetText() const { return m_strText; }
    void SetSecondText(const QString& text);
    // A face name that the system does not have falls back to the desktop's font.
    void SetFontSpec(const QString& face, int heightPx, int weight);
    void SetTextColor(const QColor& color);
    // The colour the gradient starts from; the window colour of the theme until set.
    void SetBandColor(const QColor& color);
    // A picture drawn at the left, before the text.
    void SetPicture(const QPixmap& picture);
    // Applies the shared header style.
    void SetHeaderStyle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor GetBandColor() const;

    QString m_strText;
    QString m_strSecondText;
    QFont m_font;
    QColor m_colorText;
    QColor m_colorBand;  // invalid: the theme's window colour
    QPixmap m_picture;
};
