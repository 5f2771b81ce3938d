#include "notch/TextFit.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

namespace quenlot {
namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Whether `text` wraps into at most `maxLines` lines of `width`, breaking anywhere when a word is
// longer than a line, as the view's text does.
bool fits(const QString& text, const QFont& font, double width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++lines > maxLines) break;
    }
    layout.endLayout();
    return lines <= maxLines;
}

// The offsets that start a user-perceived character, and the text's length at the end.
std::vector<qsizetype> graphemeStarts(const QString& text) {
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary()) starts.push_back(at);
    starts.push_back(text.size());
    return starts;
}

} // namespace

QString middleElided(const QString& text, const QFont& font, double width, int maxLines) {
    if (width <= 0 || maxLines <= 0) return ellipsis;
    if (fits(text, font, width, maxLines)) return text;

    const auto starts = graphemeStarts(text);
    const qsizetype count = static_cast<qsizetype>(starts.size()) - 1;
    const auto candidate = [&](qsizetype kept) {
        const qsizetype head = (kept + 1) / 2;
        const qsizetype tail = kept - head;
        return text.left(starts[head]) + ellipsis + text.mid(starts[count - tail]);
    };
    // More characters kept never take fewer lines, so the longest fitting form is found by
    // halving; keeping none is the ellipsis alone.
    qsizetype low = 0;
    qsizetype high = count - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(candidate(middle), font, width, maxLines)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return candidate(low);
}

} // namespace quenlot
