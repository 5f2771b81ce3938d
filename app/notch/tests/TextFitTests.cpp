// Fitting a title into two lines by cutting out its middle.
#include "notch/TextFit.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

using quenlot::middleElided;

namespace {

int linesOf(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QFont titleFont() {
    QFont font;
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

TEST(TextFit, ALongTitleKeepsItsHeadAndTailInTwoLines) {
    const QFont font = titleFont();
    const QString title = QStringLiteral("Quarterly planning notes for the platform team, draft seven, with the "
                                         "comments from Thursday and the numbers - final-final.docx");
    const QString fitted = middleElided(title, font, 300, 2);
    ASSERT_TRUE(fitted.contains(QChar(0x2026))) << fitted.toStdString();
    const QString head = fitted.section(QChar(0x2026), 0, 0);
    const QString tail = fitted.section(QChar(0x2026), 1);
    EXPECT_TRUE(title.startsWith(head));
    EXPECT_TRUE(title.endsWith(tail));
    EXPECT_TRUE(tail.endsWith("final-final.docx")) << tail.toStdString();
    EXPECT_LE(linesOf(fitted, font, 300), 2);
    // The longest that fits: one more character each side would not.
    const QString longer = title.left(head.size() + 1) + QChar(0x2026) + title.right(tail.size() + 1);
    EXPECT_GT(linesOf(longer, font, 300), 2);
}

TEST(TextFit, WhatFitsStaysAndNothingIsCutInsideACharacter) {
    const QFont font = titleFont();
    EXPECT_EQ(middleElided("report.txt", font, 300, 2), "report.txt");
    EXPECT_EQ(middleElided("", font, 300, 2), "");
    EXPECT_EQ(middleElided("report.txt", font, 0, 2), QString(QChar(0x2026)));
    EXPECT_EQ(middleElided("report.txt", font, 300, 0), QString(QChar(0x2026)));

    // A run of emoji families (each several code points) is cut between families only.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString fitted = middleElided(family.repeated(80), font, 120, 2);
    const QString head = fitted.section(QChar(0x2026), 0, 0);
    const QString tail = fitted.section(QChar(0x2026), 1);
    EXPECT_EQ(head.size() % family.size(), 0) << head.size();
    EXPECT_EQ(tail.size() % family.size(), 0) << tail.size();
    EXPECT_FALSE(head.isEmpty());
}
