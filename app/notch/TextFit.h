#pragma once

// Fitting a text into a few lines of a given width by cutting out its middle, which Qt's Text
// cannot do for wrapped text: the head and the tail of a long window title both say something.
#include <QFont>
#include <QString>

namespace quenlot {

// The longest form of `text` that wraps into at most `maxLines` lines of `width` pixels in
// `font`: the text itself when it fits, else its first and last user-perceived characters
// around an ellipsis ("Quarterly report … final.docx"), the head one character longer than the
// tail when they differ. A width or line count of 0 or less gives the ellipsis alone.
QString middleElided(const QString& text, const QFont& font, double width, int maxLines);

} // namespace quenlot
