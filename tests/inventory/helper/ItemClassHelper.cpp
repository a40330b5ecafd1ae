// A second program that changes the accounting class of catalogue item "01" back and forth
// (0, 1, 0, ...) as dialog 816 saves it, each change carried into the stock tables and the price
// and stock-level tables of "01" and every item below it, so that the inventory tests can kill
// it in the middle of a change.
//
//   kx_item_class_helper <data file>
//
// After each change it prints "changed <n> <class>". It runs until killed.

#include "HelperProgram.h"
#include "UnattendedPrompt.h"
#include "ChCatalogue.h"
#include "ChDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxTabState.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
// A question is answered yes.
class CYesPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString&, const QString&, unsigned) override { return IDYES; }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CYesPrompt prompt; // nobody is there to ask
    CKxTabState state;
    CKxDatabase db(0);
    if (!KxHelperProgram::OpenDataFileForOperator(state, db, argv[1], QStringLiteral("0704")))
        return 1;
    CChDataType::RegisterMaker();
    for (int n = 1;; ++n) {
        CCh item;
        if (item.LoadByKey(&db, 0, QStringLiteral("01"), nullptr, 0, nullptr, 0) != 1) {
            std::printf("failed to read\n");
            std::fflush(stdout);
            return 1;
        }
        CCh old(item);
        item.TextValue(CCh::kClass) = item.TextValue(CCh::kClass).trimmed() == QLatin1String("0") ? QStringLiteral("1")
                                                                                                  : QStringLiteral("0");
        QString message;
        if (item.DoModify(&db, 0, old, false, &message) <= 0) {
            std::printf("failed %s\n", qPrintable(message));
            std::fflush(stdout);
            return 1;
        }
        std::printf("changed %d %s\n", n, qPrintable(item.TextValue(CCh::kClass)));
        std::fflush(stdout);
    }
}
