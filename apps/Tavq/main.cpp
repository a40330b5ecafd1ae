// The main program of the suite.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zuzedad"));
    QApplication::setApplicationName(QStringLiteral("Tavq"));

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Tavq"));
    frame.resize(1024, 700);
    frame.show();
    return app.exec();
}
