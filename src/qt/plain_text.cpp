/*
 * Makes labels and tooltips throughout the program show their text literally instead of as HTML,
 * by filtering the events of every object.
 */
#include "qt/plain_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

namespace tolvarin {

bool PlainTextGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Polish) {
    // Auto text is Qt's default: it would show anything that looks like HTML as HTML.
    if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
      label->setTextFormat(Qt::PlainText);
  } else if (event->type() == QEvent::ToolTip) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The text is escaped and shown here, and returning true keeps Qt from showing the original
    // text as rich text.
    if (widget && Qt::mightBeRichText(widget->toolTip())) {
      const auto* help = static_cast<QHelpEvent*>(event);
      QToolTip::showText(help->globalPos(),
                         Qt::convertFromPlainText(widget->toolTip(), Qt::WhiteSpaceNormal), widget);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void InstallPlainTextGuard(QApplication& app) {
  // Parented to the application, so the filter lives as long as the application it is installed
  // on.
  app.installEventFilter(new PlainTextGuard(&app));
}

}  // namespace tolvarin
