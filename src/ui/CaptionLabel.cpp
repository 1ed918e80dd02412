#include "ui/CaptionLabel.h"

#include <QFontMetrics>

namespace kairon::ui {

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setCaption(caption);
}

void CaptionLabel::setCaption(const QString& caption)
{
    m_caption = caption;
    const auto at = caption.indexOf(u'&');
    QString shown = caption.toHtmlEscaped();
    if (at >= 0 && at + 1 < caption.size())
        shown = caption.left(at).toHtmlEscaped() + "<u>" + caption.mid(at + 1, 1).toHtmlEscaped() +
                "</u>" + caption.mid(at + 2).toHtmlEscaped();
    setText(shown);
    setAccessibleName(PlainCaption(caption));
}

QString PlainCaption(QString caption)
{
    return caption.remove(u'&');
}

QFont FittingFont(QFont base, const std::vector<std::pair<QString, int>>& textsAndWidths)
{
    constexpr int kSmallestPixelSize = 8;
    for (int size = base.pixelSize(); size > kSmallestPixelSize; --size) {
        base.setPixelSize(size);
        const QFontMetrics metrics(base);
        bool fits = true;
        for (const auto& [text, width] : textsAndWidths)
            fits = fits && metrics.horizontalAdvance(PlainCaption(text)) <= width;
        if (fits)
            return base;
    }
    base.setPixelSize(kSmallestPixelSize);
    return base;
}

} // namespace kairon::ui
