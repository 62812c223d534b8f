#include "core/inspector/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace kestrom {

namespace {

// The first and the last `each` characters joined by an ellipsis, no
// surrogate pair split; the text itself when that is not shorter.
QString ends(const QString& text, qsizetype each) {
    if (text.size() <= 2 * each + 1) {
        return text;
    }
    qsizetype head = each;
    if (head > 0 && text.at(head - 1).isHighSurrogate()) {
        --head;
    }
    qsizetype tail = text.size() - each;
    if (text.at(tail).isLowSurrogate()) {
        ++tail;
    }
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    m_fullText = text;
    showElided();
}

QString ElidedLabel::elided(const QString& text, const QFontMetrics& metrics, int width) {
    if (width <= 0) {
        return {};
    }
    // A visible character is at least a pixel wide, so no more of each end
    // than the width can show; the rest is never measured.
    QString shown = ends(text, qsizetype(width) + 1);
    shown.replace(u'\n', u' ');
    return metrics.elidedText(shown, Qt::ElideMiddle, width);
}

QSize ElidedLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showElided();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        showElided();
    }
}

void ElidedLabel::showElided() {
    const int width = contentsRect().width() - 2 * margin();
    const QString shown = elided(m_fullText, fontMetrics(), std::max(width, 0));
    if (text() != shown) {
        setText(shown);
    }
}

} // namespace kestrom
