#pragma once

// The symbol images the views name ("checkmark.circle", "calendar", ...), drawn with the
// freely licensed symbolic icons of the Adwaita theme: one table from symbol name to icon, built
// once. The icons are single-colour outlines, tinted by whoever draws them.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quenlot::symbols {

// The Adwaita icon standing for a symbol; "image-missing-symbolic" for a name the table lacks.
QString iconName(const QString& symbol);
// Whether the table knows the symbol.
bool isKnown(const QString& symbol);
// Every symbol name of the table.
QStringList names();

// The icon's SVG file under the icon folders of XDG_DATA_DIRS; empty when it is not installed.
QString filePath(const QString& symbol);

// The symbol drawn into a transparent square of `size` in `color`; a null image when its icon
// is not installed.
QImage render(const QString& symbol, QSize size, const QColor& color);

} // namespace quenlot::symbols
