// The main of every test executable: an offscreen QApplication, per-test folders, and
// the log prompt service replaced by nothing, so that an unscripted message fails loudly
// in tests that install a scripted service.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>

#include <cstdlib>

#ifdef KX_TEST_FORMS
#include "FormLayer.h"
#endif

namespace KxTest {
void InstallTestEnvironment();
void ChooseDefaultFont();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zuzedad"));
    QApplication::setApplicationName(QStringLiteral("Tavq"));
    KxTest::ChooseDefaultFont();
    KxTest::InstallTestEnvironment();
#ifdef KX_TEST_FORMS
    InitFormLayer();
#endif
    return RUN_ALL_TESTS();
}
