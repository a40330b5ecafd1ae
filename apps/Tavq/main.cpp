// The main program of the suite.

#ifndef KX_NO_FORMS
#include "FormLayer.h"
#include "FormTreeCtrl.h"
#endif

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zuzedad"));
    QApplication::setApplicationName(QStringLiteral("Tavq"));

    // Data files prepared from here on get the form and print-setting tables.
#ifndef KX_NO_FORMS
    InitFormLayer();
    InitFormWindows();
#endif

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Tavq"));
    frame.resize(1024, 700);
    frame.show();
    return app.exec();
}
