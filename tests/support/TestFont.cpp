#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace KxTest {

// Chinese text in screenshots needs a CJK font; the suite's own choice lives in the window
// layer, this one only keeps test pictures readable before it is set up.
void ChooseDefaultFont()
{
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"SimSun", "宋体", "WenQuanYi Zen Hei", "Noto Sans CJK SC"}) {
        const QString family = QString::fromUtf8(name);
        if (families.contains(family)) {
            QFont f = QApplication::font();
            f.setFamily(family);
            QApplication::setFont(f);
            return;
        }
    }
}

} // namespace KxTest
