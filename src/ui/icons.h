#pragma once
#include <QColor>
#include <QIcon>

namespace kavelo::ui {

enum class IconKind {
    sun,
    moon,
    folder,
    floppy,
    photo,
    clipboard,
    photoFilled,
    document,
    richDocument,
    info,
    qr,
    more
};

// Small line pictograms drawn in one colour, so that they follow the theme without an icon theme.
QIcon makeIcon(IconKind kind, const QColor& color, int size = 16);

}  // namespace kavelo::ui
