#include "qt/built_in_icons.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace tolvarin {

QIcon BuiltInPngIcon(const QStringList& files) {
  QIcon icon;
  for (const QString& file : files) {
    // Named format and no guessing: otherwise the reader first loads every image format plugin
    // to ask whether it knows the file better than the built-in PNG reader does.
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QIcon ArrowIcon(const QStyle* style, QStyle::StandardPixmap arrow) {
  const char* name = arrow == QStyle::SP_ArrowLeft    ? "left"
                     : arrow == QStyle::SP_ArrowRight ? "right"
                     : arrow == QStyle::SP_ArrowUp    ? "up"
                                                      : "down";
  const QString base = QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                       QLatin1String(name) + QLatin1Char('-');
  // 16 and 32 pixels cover the buttons up to twice the normal scale; the toolkit's 128-pixel
  // picture would cost more to read than all the others together.
  QIcon icon = BuiltInPngIcon({base + QStringLiteral("16.png"), base + QStringLiteral("32.png")});
  return icon.isNull() ? style->standardIcon(arrow) : icon;
}

QIcon ProgramIcon() {
  return BuiltInPngIcon({QStringLiteral(":/tolvarin/tolvarin-48.png")});
}

}  // namespace tolvarin
