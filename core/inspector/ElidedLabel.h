#pragma once

#include <QLabel>
#include <QString>

class QFontMetrics;

namespace kestrom {

// A one-line label that shows as much of its text as its width holds, the
// middle left out. The text may come from outside (a file name in a saved
// document) and be of any length: only as much of it is laid out as the
// width could ever show, and the label asks for no width of its own.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    // The text as shown in `width` pixels, measured only on its two ends.
    static QString elided(const QString& text, const QFontMetrics& metrics, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showElided();

    QString m_fullText;
};

} // namespace kestrom
