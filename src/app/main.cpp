#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("The Corvanta"));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral(" << The Corvanta Kx21-3-7B2>>"));
  window.resize(596, 385);
  window.show();
  return QApplication::exec();
}
