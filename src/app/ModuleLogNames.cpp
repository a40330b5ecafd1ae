/*
 * Splits a log code such as 730 into module type 7 and operation number 30, then searches that
 * module's paired number and name lists; a negative code is turned away before the split.
 */
#include "ModuleLogNames.h"

#include "KxContext.h"
#include "KxDataType.h"

QString GetModuleLogFunctionName(int code)
{
    if (code < 0)
        return QString();
    const int type = code / 100;
    const int number = code % 100;
    // Disabled modules still name what they logged before.
    for (CKxDataType* module : KxContext().GetModules()) {
        if (module->m_nType != type)
            continue;
        QList<int> numbers;
        QStringList names;
        module->GetLogOperations(numbers, names);
        for (int i = 0; i < numbers.size() && i < names.size(); ++i)
            if (numbers[i] == number)
                return names[i];
        return QString();
    }
    return QString();
}
