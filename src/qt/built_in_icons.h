// Icons from pictures compiled into the program (or into the toolkit), read without the icon
// theme and without the image format plugins, so a window can paint as soon as it is shown.
#pragma once

#include <QIcon>
#include <QStyle>
#include <QStringList>

namespace tolvarin {

// One icon from PNG files in the resources, one file per size. Files that are missing or not
// PNG are left out; none readable gives a null icon.
QIcon BuiltInPngIcon(const QStringList& files);

// The toolkit's own arrow (SP_ArrowLeft, SP_ArrowRight, SP_ArrowUp or SP_ArrowDown), as its
// style draws it where the desktop has no icon theme; the style's icon where the toolkit does
// not carry the pictures.
QIcon ArrowIcon(const QStyle* style, QStyle::StandardPixmap arrow);

// The program's icon for its windows.
QIcon ProgramIcon();

}  // namespace tolvarin
