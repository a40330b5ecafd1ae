#pragma once
// The accounting-unit services that dialogs and form views use for their unit selector. The
// unit tables live above the window layer; they install this service. Without it a book has
// no units: the selector stays hidden and every unit check passes.

#include <QString>

#include <functional>

class CDropDownTree;
class QWidget;

class IKxUnitService
{
public:
    virtual ~IKxUnitService() = default;
    // Fills the selector with the units the operator may use (an all-units entry first) and
    // selects the current unit; false when the selector is to stay hidden.
    virtual bool FillUnitSelector(CDropDownTree* selector, int fillMode, const QString& operatorCode,
                                  const QString& rootCaption) = 0;
    // Makes the unit shown in the selector the current unit; the number of units matched.
    virtual int TakeUnitFromSelector(CDropDownTree* selector) = 0;
    // The check of the chosen unit by check mode (-1 and 1: none; 0: an existing leaf unit;
    // 2: the operator's access); false after its message.
    virtual bool ValidateUnitChoice(QWidget* selector, int checkMode) = 0;
};

IKxUnitService* KxUnitService();
IKxUnitService* SetKxUnitService(IKxUnitService* service);

// Sets up the unit selector of `window`: label `labelId` (-1: 2000) and the control `selectorId`
// (-1: 2001), which becomes a drop-down tree in the place of a combo box. Fills it through
// the unit service; when there is nothing to choose the label and the selector are hidden.
// For label 2000 the label reads the application's word for unit followed by "：". The
// selector made goes to `selector`. Returns whether it is shown.
// `closeUp` runs whenever the selector's drop-down closes.
bool InitUnitSelectorOf(QWidget* window, CDropDownTree*& selector, int labelId, int selectorId, int fillMode,
                        const QString& operatorCode, const QString& rootCaption,
                        const std::function<void()>& closeUp = {});
