// The yardstick for the desktop program's start: the smallest Qt Widgets window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Hello"));
  label.show();
  return app.exec();
}
