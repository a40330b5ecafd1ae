// A second program that copies payroll month 200501 into 200502 and empties 200502 again, over
// and over, so that the payroll tests can kill it in the middle of a copy.
//
//   kx_gz_copy_helper <data file>
//
// After each copy it prints "copied <n>". It runs until killed.

#include "CancellingPrompt.h"
#include "GzBook.h"
#include "KxContext.h"
#include "KxDatabase.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CCancellingPrompt prompt; // nobody is there to ask
    CKxDatabase db(0);
    if (!db.Open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused\n");
        return 1;
    }
    KxContext().SetDatabase(&db);
    for (int n = 1;; ++n) {
        if (!CopyGzSheet(&db, QStringLiteral("200501"), QStringLiteral("200502"))
            || !db.Execute(QStringLiteral("Delete From GzBook Where T='200502'"))) {
            std::printf("failed\n");
            std::fflush(stdout);
            return 1;
        }
        std::printf("copied %d\n", n);
        std::fflush(stdout);
    }
}
