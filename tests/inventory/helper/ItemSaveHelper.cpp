// A second program that adds catalogue items as dialog 816 saves them, each with its opening
// balance in warehouse 01 and one picture, so that the inventory tests can kill it in the
// middle of a save.
//
//   kx_item_save_helper <data file> <year>
//
// After each item it prints "saved <n>". It runs until killed.

#include "UnattendedPrompt.h"
#include "ChCatalogue.h"
#include "ChDataType.h"
#include "ImageData.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <memory>

namespace {
// The one question is whether the first item's code length will do: yes.
class CYesPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString&, const QString&, unsigned) override { return IDYES; }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CYesPrompt prompt; // nobody is there to ask
    CKxTabState state;
    SetKxTabState(&state);
    state.SetRightsText(QStringLiteral("0704 0705"));
    KxContext().SetOperator(QStringLiteral("101"), QString());
    GetAppEnvironment().m_nPY = QString::fromLocal8Bit(argv[2]).toInt();
    GetAppEnvironment().m_nMM = 0;
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    CChDataType::RegisterMaker();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    CImageDataArray pictures;
    pictures.append(CImageData(QStringLiteral("png"), png));
    for (int n = 1;; ++n) {
        CCh item;
        item.CodeValue() = QString::asprintf("%05d", n);
        item.NameValue() = QStringLiteral("物品%1").arg(n);
        item.TextValue(CCh::kUnit) = QStringLiteral("件");
        item.TextValue(CCh::kClass) = QStringLiteral("0");
        item.IntValue(CCh::kPriceDecimals) = 2;
        item.NumValue(CCh::kInputTax) = 1e-7;
        CCh::ItemOpeningFigures figures;
        figures.quantity = n;
        figures.amount = 10.0 * n;
        item.SetDialogOpening(QStringLiteral("01"), figures);
        item.SetPictures(std::make_shared<const CImageDataArray>(pictures));
        QString message;
        if (item.DoInsert(&db, 0, &message) <= 0) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
