#pragma once

#include <QLabel>
#include <utility>
#include <vector>

namespace kairon::ui {

// A label whose caption marks its access key with "&", shown underlined even though the
// label has no control to give the focus to.
class CaptionLabel : public QLabel {
    Q_OBJECT

  public:
    CaptionLabel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

  private:
    QString m_caption;
};

// The caption as the user reads it: without the access-key marks.
QString PlainCaption(QString caption);

// The largest font, from the base font's size down, in which every text fits its width.
QFont FittingFont(QFont base, const std::vector<std::pair<QString, int>>& textsAndWidths);

} // namespace kairon::ui
