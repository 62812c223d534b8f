#include "core/inspector/ElidedLabel.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using kestrom::ElidedLabel;

namespace {

// A name of any length shows its two ends within the width, measured on
// those ends only, and never widens the window that shows it.
TEST(ElidedLabel, showsTheEndsOfAnyTextWithinItsWidth) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new ElidedLabel;
    layout->addWidget(label);
    window.resize(200, 60);
    window.show();

    label->setFullText(QStringLiteral("stamp.png"));
    EXPECT_EQ(label->text(), QStringLiteral("stamp.png"));

    // Ten million characters, its end a pair of surrogates.
    const QString huge = QStringLiteral("start") + QString(10'000'000, u'n') +
                         QString::fromUtf8("\xF0\x9F\x93\x84") + QStringLiteral(".pdf");
    label->setFullText(huge);
    EXPECT_EQ(label->fullText(), huge);
    const QString shown = label->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("start"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("\xF0\x9F\x93\x84") + QStringLiteral(".pdf")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_LE(window.sizeHint().width(), 200);

    // Wider, it shows more; nothing when it has no width.
    window.resize(400, 60);
    EXPECT_GT(label->text().size(), shown.size());
    const QFontMetrics metrics(label->font());
    EXPECT_TRUE(ElidedLabel::elided(huge, metrics, 0).isEmpty());
    EXPECT_EQ(ElidedLabel::elided(QStringLiteral("a\nb"), metrics, 300), QStringLiteral("a b"));
}

} // namespace
